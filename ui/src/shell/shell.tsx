import {pageById, type PageId} from '../page_list';
import type {PageProps} from '../pages/page_props';
import {Header} from './header';
import {PageView} from './page_view';
import type {ShellState} from './shell_model';
import {Sidebar} from './sidebar';

interface ShellProps {
  state: ShellState;
  pageProps: PageProps;
  onShowPage: (page: PageId) => void;
  onRetry: () => Promise<unknown>;
}

// The two columns of the main window: the page list, and the header over the current page.
export function Shell({state, pageProps, onShowPage, onRetry}: ShellProps) {
  const page = pageById(state.page);
  return (
    <div class="shell">
      <Sidebar current={page.id} platform={pageProps.platform} onShowPage={onShowPage} />
      <div class="content">
        <Header title={page.title} status={state.status} hotkeyError={state.hotkeyError} onRetry={onRetry} />
        <PageView page={page} props={pageProps} />
      </div>
    </div>
  );
}
