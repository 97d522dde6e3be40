// The five pages of the main window, in sidebar order.

export const PAGES = [
  {
    id: 'overview',
    title: 'Oversikt',
    tile: '--tile-orange',
    icon: 'M3 12h4l3-7 4 14 3-7h4',
  },
  {
    id: 'general',
    title: 'Innstillinger',
    tile: '--tile-grey',
    icon: 'M12 15a3 3 0 1 0 0-6 3 3 0 0 0 0 6zM19 12a7 7 0 0 0-.1-1l2-1.5-2-3.4-2.3.9a7 7 0 0 0-1.7-1L14.5 3h-5l-.4 2.4a7 7 0 0 0-1.7 1L5 5.6 3 9l2 1.5a7 7 0 0 0 0 2L3 14l2 3.4 2.3-.9a7 7 0 0 0 1.7 1l.4 2.5h5l.4-2.4a7 7 0 0 0 1.7-1l2.3.9 2-3.4-2-1.5c.1-.4.1-.7.1-1z',
  },
  {
    id: 'vocabulary',
    title: 'Ordliste',
    tile: '--tile-blue',
    icon: 'M4 6h16M4 12h10M4 18h13',
  },
  {
    id: 'history',
    title: 'Historikk',
    tile: '--tile-purple',
    icon: 'M12 8v4l3 2M3.5 12a8.5 8.5 0 1 0 2.5-6L3 9',
  },
  {
    id: 'permissions',
    title: 'Tillatelser',
    tile: '--tile-green',
    icon: 'M12 3l7 3v5c0 5-3.5 8.5-7 10-3.5-1.5-7-5-7-10V6l7-3z',
  },
] as const;

export type Page = (typeof PAGES)[number];
export type PageId = Page['id'];

export function isPageId(value: unknown): value is PageId {
  return PAGES.some((page) => page.id === value);
}

export function pageById(id: PageId): Page {
  return PAGES.find((page) => page.id === id) ?? PAGES[0];
}
