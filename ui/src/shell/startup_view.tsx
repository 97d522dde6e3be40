// Shown while the main window waits for the core, and when it gave up waiting.
export function StartupView({loadError}: {loadError: string | null}) {
  if (loadError === null) {
    return (
      <div class="startup" role="status">
        <p class="startup-line">Starter Vorla…</p>
      </div>
    );
  }
  return (
    <div class="startup" role="alert">
      <p class="startup-line">Vorla svarer ikke.</p>
      <p class="startup-hint">
        Innstillingene kunne ikke hentes fra appen. Start Vorla på nytt, eller last vinduet på nytt.
      </p>
      <button type="button" class="button" onClick={() => location.reload()}>
        Last på nytt
      </button>
      <code class="startup-error">{loadError}</code>
    </div>
  );
}
