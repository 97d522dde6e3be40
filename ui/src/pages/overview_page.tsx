import {formatCount} from '../format';
import {statusText} from '../status';
import {Card, KeyCap, Switch} from './blocks';
import {chartDays, CHART_DAYS, type ChartDay} from './chart';
import {FailureLine, useFailureNotices} from './failure_notice';
import {overviewFigures, overviewFooter} from './figures';
import {hotkeyLabel, type PageProps} from './page_props';

const PAUSE_FAILED = 'Kunne ikke endre pausen.';

function StatusCard({bridge, platform, settings, status}: PageProps) {
  const paused = status.kind === 'paused';
  const canPause = paused || status.kind === 'idle';
  const {failure, watch} = useFailureNotices();
  const togglePause = () => void watch(bridge.invoke('set_paused', {paused: !paused}), PAUSE_FAILED);
  return (
    <Card>
      <div class="status-card">
        <span class="status-dot large" data-kind={status.kind} aria-hidden="true" />
        <div class="status-card-text">
          <div class="status-card-title">{statusText(status)}</div>
          <div class="row-hint">
            {paused ? (
              'Hurtigtasten gjør ingenting til du fortsetter.'
            ) : (
              <>
                Hold <KeyCap label={hotkeyLabel(platform, settings.hotkey)} /> og snakk.
              </>
            )}
          </div>
          <FailureLine failure={failure} />
        </div>
        <span class="status-card-pause" aria-hidden="true">
          Pause
        </span>
        <Switch label="Pause lytting" checked={paused} disabled={!canPause} onToggle={togglePause} />
      </div>
    </Card>
  );
}

function Figures({stats}: PageProps) {
  return (
    <div class="figures">
      {overviewFigures(stats).map((figure) => (
        <div key={figure.label} class="figure">
          <div class="figure-value">{figure.value}</div>
          <div class="figure-label">{figure.label}</div>
        </div>
      ))}
    </div>
  );
}

// A day without words is drawn neutral; today's bar stands out from the others.
function barClass(day: ChartDay): string {
  return ['chart-bar', day.words === 0 && 'zero', day.today && 'today'].filter(Boolean).join(' ');
}

function ActivityChart({stats}: PageProps) {
  const days = chartDays(stats.days, new Date());
  const total = days.reduce((sum, day) => sum + day.words, 0);
  return (
    <Card>
      <div class="chart-head">
        <span>{`Siste ${CHART_DAYS} dager`}</span>
        <span class="chart-total">{`${formatCount(total)} ord`}</span>
      </div>
      <div class="chart" role="img" aria-label="Ord per dag de siste to ukene">
        {days.map((day) => (
          <div key={day.key} class="chart-day" title={`${day.key}: ${formatCount(day.words)} ord`}>
            <div class="chart-band">
              <div class={barClass(day)} style={{height: `${day.heightPx}px`}} />
            </div>
            <div class="chart-weekday">{day.weekday}</div>
          </div>
        ))}
      </div>
    </Card>
  );
}

// "Oversikt": the live status with the pause switch, the figures and the last two weeks.
export function OverviewPage(props: PageProps) {
  return (
    <>
      <StatusCard {...props} />
      <Figures {...props} />
      <ActivityChart {...props} />
      <p class="page-footer">{overviewFooter(props.stats)}</p>
    </>
  );
}
