/// <reference types="vitest/config" />
import {defineConfig} from 'vite';

// Qt WebEngine 6.4 runs the page on Chromium 102: the script and the style sheet are lowered
// to what it understands. The output is exactly three files with fixed names, so that the
// native build knows what to embed: index.html, assets/index.js and assets/index.css.
const ENGINE = 'chrome102';

export default defineConfig({
  base: '/',
  oxc: {jsx: {runtime: 'automatic', importSource: 'preact'}},
  build: {
    target: ENGINE,
    cssTarget: ENGINE,
    modulePreload: false,
    assetsInlineLimit: 0,
    reportCompressedSize: true,
    rolldownOptions: {
      output: {
        entryFileNames: 'assets/index.js',
        assetFileNames: 'assets/index[extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // Local calendar days and times are tested in a zone with daylight saving time.
    env: {TZ: 'Europe/Oslo'},
  },
});
