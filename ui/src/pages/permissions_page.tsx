import {Lead} from './blocks';
import type {PageProps} from './page_props';
import {PermissionRows} from './permission_rows';

export const PRIVACY_LEAD = 'Alt skjer på denne maskinen. Lyd og tekst sendes ikke ut.';

// "Tillatelser": what Vorla needs from the system, and where to allow it.
export function PermissionsPage({bridge, platform, accessibility}: PageProps) {
  return (
    <>
      <Lead>{PRIVACY_LEAD}</Lead>
      <PermissionRows bridge={bridge} os={platform.os} accessibility={accessibility} />
    </>
  );
}
