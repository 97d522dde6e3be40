import {Icon} from '../icon';
import {PAGES, type PageId} from '../page_list';
import type {PlatformInfo} from '../types';

interface SidebarProps {
  current: PageId;
  platform: PlatformInfo;
  onShowPage: (page: PageId) => void;
}

export function Sidebar({current, platform, onShowPage}: SidebarProps) {
  return (
    <nav class="sidebar" aria-label="Sider">
      <ul class="sidebar-pages">
        {PAGES.map((page) => (
          <li key={page.id}>
            <button
              type="button"
              class="sidebar-page"
              aria-current={page.id === current ? 'page' : undefined}
              onClick={() => onShowPage(page.id)}
            >
              <span class="tile" style={{backgroundColor: `var(${page.tile})`}}>
                <Icon path={page.icon} />
              </span>
              {page.title}
            </button>
          </li>
        ))}
      </ul>
      <div class="sidebar-footer" title={platform.gpu_backend ? `${platform.os} · ${platform.gpu_backend}` : platform.os}>
        {`Vorla ${platform.version}`}
      </div>
    </nav>
  );
}
