import type {Page} from '../pages';

// The current page below the header. The header shows the title; the page keeps it for
// assistive technology only.
export function PageView({page}: {page: Page}) {
  return (
    <main class="page" aria-labelledby="page-title">
      <h2 id="page-title" class="page-title">
        {page.title}
      </h2>
    </main>
  );
}
