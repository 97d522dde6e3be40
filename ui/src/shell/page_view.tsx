import type {FunctionComponent} from 'preact';

import type {Page, PageId} from '../page_list';
import {HistoryPage} from '../pages/history_page';
import {OverviewPage} from '../pages/overview_page';
import type {PageProps} from '../pages/page_props';
import {PermissionsPage} from '../pages/permissions_page';
import {SettingsPage} from '../pages/settings_page';
import {VocabularyPage} from '../pages/vocabulary_page';

const VIEWS: Record<PageId, FunctionComponent<PageProps>> = {
  overview: OverviewPage,
  general: SettingsPage,
  vocabulary: VocabularyPage,
  history: HistoryPage,
  permissions: PermissionsPage,
};

// The current page below the header. The header shows the title; the page keeps it for
// assistive technology only.
export function PageView({page, props}: {page: Page; props: PageProps}) {
  const View = VIEWS[page.id];
  return (
    <main class="page" aria-labelledby="page-title">
      <h2 id="page-title" class="page-title">
        {page.title}
      </h2>
      <View {...props} />
    </main>
  );
}
