// Amateur callsign prefixes and the country (ISO 3166-1 alpha-2) that each belongs to.
//
// A row is either a single prefix ("A2") or a range written as its two ends ("AA-AL"):
// both ends have the same length and differ only in their last character, and the range
// covers every character code from the first end's last character to the second's.
// Rows are applied in order and a later row replaces an earlier one, so the territory
// rows at the end override the blocks they sit in (JW/JX Svalbard, OX Greenland, ...).

export type PrefixRow = readonly [prefixOrRange: string, country: string];

export const prefixTable: readonly PrefixRow[] = [
  ['A2', 'BW'], ['A3', 'TO'], ['A4', 'OM'], ['A5', 'BT'], ['A6', 'AE'], ['A7', 'QA'], ['A8', 'LR'],
  ['A9', 'BH'], ['AA-AL', 'US'], ['AM-AO', 'ES'], ['AP-AS', 'PK'], ['AT-AW', 'IN'], ['AX', 'AU'],
  ['AY-AZ', 'AR'],
  ['B', 'CN'], ['BM-BQ', 'TW'], ['BU-BX', 'TW'],
  ['C2', 'NR'], ['C3', 'AD'], ['C4', 'CY'], ['C5', 'GM'], ['C6', 'BS'], ['C8-C9', 'MZ'],
  ['CA-CE', 'CL'], ['CF-CK', 'CA'], ['CL-CM', 'CU'], ['CN', 'MA'], ['CO', 'CU'], ['CP', 'BO'],
  ['CQ-CU', 'PT'], ['CV-CX', 'UY'], ['CY-CZ', 'CA'],
  ['D2-D3', 'AO'], ['D4', 'CV'], ['D5', 'LR'], ['D6', 'KM'], ['D7-D9', 'KR'], ['DA-DR', 'DE'],
  ['DS-DT', 'KR'], ['DU-DZ', 'PH'],
  ['E2', 'TH'], ['E3', 'ER'], ['E4', 'PS'], ['E5', 'CK'], ['E6', 'NU'], ['E7', 'BA'],
  ['EA-EH', 'ES'], ['EI-EJ', 'IE'], ['EK', 'AM'], ['EL', 'LR'], ['EM-EO', 'UA'], ['EP-EQ', 'IR'],
  ['ER', 'MD'], ['ES', 'EE'], ['ET', 'ET'], ['EU-EW', 'BY'], ['EX', 'KG'], ['EY', 'TJ'],
  ['EZ', 'TM'],
  ['F', 'FR'],
  ['G', 'GB'],
  ['H2', 'CY'], ['H3', 'PA'], ['H4', 'SB'], ['H6-H7', 'NI'], ['H8-H9', 'PA'], ['HA', 'HU'],
  ['HB', 'CH'], ['HC-HD', 'EC'], ['HE', 'CH'], ['HF', 'PL'], ['HG', 'HU'], ['HH', 'HT'],
  ['HI', 'DO'], ['HJ-HK', 'CO'], ['HL', 'KR'], ['HM', 'KP'], ['HN', 'IQ'], ['HO-HP', 'PA'],
  ['HQ-HR', 'HN'], ['HS', 'TH'], ['HT', 'NI'], ['HU', 'SV'], ['HV', 'VA'], ['HW-HY', 'FR'],
  ['HZ', 'SA'],
  ['I', 'IT'],
  ['J2', 'DJ'], ['J3', 'GD'], ['J4', 'GR'], ['J5', 'GW'], ['J6', 'LC'], ['J7', 'DM'], ['J8', 'VC'],
  ['JA-JS', 'JP'], ['JT-JV', 'MN'], ['JW-JX', 'NO'], ['JY', 'JO'],
  ['K', 'US'],
  ['L2-L9', 'AR'], ['LA-LN', 'NO'], ['LO-LW', 'AR'], ['LX', 'LU'], ['LY', 'LT'], ['LZ', 'BG'],
  ['M', 'GB'],
  ['N', 'US'],
  ['OA-OC', 'PE'], ['OD', 'LB'], ['OE', 'AT'], ['OF-OJ', 'FI'], ['OK-OL', 'CZ'], ['OM', 'SK'],
  ['ON-OT', 'BE'], ['OU-OZ', 'DK'],
  ['P2', 'PG'], ['P3', 'CY'], ['P4', 'AW'], ['P5', 'KP'], ['PA-PI', 'NL'], ['PJ', 'CW'],
  ['PK-PO', 'ID'], ['PP-PY', 'BR'], ['PZ', 'SR'],
  ['R', 'RU'],
  ['S2-S3', 'BD'], ['S5', 'SI'], ['S6', 'SG'], ['S7', 'SC'], ['S8', 'ZA'], ['S9', 'ST'],
  ['SA-SM', 'SE'], ['SN-SR', 'PL'], ['SS', 'EG'], ['ST', 'SD'], ['SU', 'EG'], ['SV-SZ', 'GR'],
  ['T2', 'TV'], ['T3', 'KI'], ['T4', 'CU'], ['T5', 'SO'], ['T6', 'AF'], ['T7', 'SM'], ['T8', 'PW'],
  ['T9', 'BA'], ['TA-TC', 'TR'], ['TD', 'GT'], ['TE', 'CR'], ['TF', 'IS'], ['TG', 'GT'],
  ['TH', 'FR'], ['TI', 'CR'], ['TJ', 'CM'], ['TK', 'FR'], ['TL', 'CF'], ['TM', 'FR'], ['TN', 'CG'],
  ['TO-TQ', 'FR'], ['TR', 'GA'], ['TS', 'TN'], ['TT', 'TD'], ['TU', 'CI'], ['TV-TX', 'FR'],
  ['TY', 'BJ'], ['TZ', 'ML'],
  ['U', 'RU'], ['UJ-UM', 'UZ'], ['UN-UQ', 'KZ'], ['UR-UZ', 'UA'],
  ['V2', 'AG'], ['V3', 'BZ'], ['V4', 'KN'], ['V5', 'NA'], ['V6', 'FM'], ['V7', 'MH'], ['V8', 'BN'],
  ['VA-VG', 'CA'], ['VH-VN', 'AU'], ['VO', 'CA'], ['VP-VQ', 'GB'], ['VR', 'HK'], ['VS', 'GB'],
  ['VT-VW', 'IN'], ['VX-VY', 'CA'], ['VZ', 'AU'],
  ['W', 'US'],
  ['XA-XI', 'MX'], ['XJ-XO', 'CA'], ['XP', 'DK'], ['XQ-XR', 'CL'], ['XS', 'CN'], ['XT', 'BF'],
  ['XU', 'KH'], ['XV', 'VN'], ['XW', 'LA'], ['XX', 'MO'], ['XY-XZ', 'MM'],
  ['Y2-Y9', 'DE'], ['YA', 'AF'], ['YB-YH', 'ID'], ['YI', 'IQ'], ['YJ', 'VU'], ['YK', 'SY'],
  ['YL', 'LV'], ['YM', 'TR'], ['YN', 'NI'], ['YO-YR', 'RO'], ['YS', 'SV'], ['YT-YU', 'RS'],
  ['YV-YY', 'VE'], ['YZ', 'RS'],
  ['Z2', 'ZW'], ['Z3', 'MK'], ['Z8', 'SS'], ['ZA', 'AL'], ['ZB-ZJ', 'GB'], ['ZK-ZM', 'NZ'],
  ['ZN-ZO', 'GB'], ['ZP', 'PY'], ['ZQ', 'GB'], ['ZR-ZU', 'ZA'], ['ZV-ZZ', 'BR'],
  ['3A', 'MC'], ['3B', 'MU'], ['3C', 'GQ'], ['3D2', 'FJ'], ['3DA', 'SZ'], ['3E-3F', 'PA'],
  ['3G', 'CL'], ['3H-3U', 'CN'], ['3V', 'TN'], ['3W', 'VN'], ['3X', 'GN'], ['3Y', 'NO'],
  ['3Z', 'PL'],
  ['4A-4C', 'MX'], ['4D-4I', 'PH'], ['4J-4K', 'AZ'], ['4L', 'GE'], ['4M', 'VE'], ['4O', 'ME'],
  ['4P-4S', 'LK'], ['4T', 'PE'], ['4V', 'HT'], ['4W', 'TL'], ['4X-4Z', 'IL'],
  ['5A', 'LY'], ['5B', 'CY'], ['5C-5G', 'MA'], ['5H-5I', 'TZ'], ['5J-5K', 'CO'], ['5L-5M', 'LR'],
  ['5N-5O', 'NG'], ['5P-5Q', 'DK'], ['5R-5S', 'MG'], ['5T', 'MR'], ['5U', 'NE'], ['5V', 'TG'],
  ['5W', 'WS'], ['5X', 'UG'], ['5Y-5Z', 'KE'],
  ['6A-6B', 'EG'], ['6C', 'SY'], ['6D-6J', 'MX'], ['6K-6N', 'KR'], ['6O', 'SO'], ['6P-6S', 'PK'],
  ['6T-6U', 'SD'], ['6V-6W', 'SN'], ['6X', 'MG'], ['6Y', 'JM'], ['6Z', 'LR'],
  ['7A-7I', 'ID'], ['7J-7N', 'JP'], ['7O', 'YE'], ['7P', 'LS'], ['7Q', 'MW'], ['7R', 'DZ'],
  ['7S', 'SE'], ['7T-7Y', 'DZ'], ['7Z', 'SA'],
  ['8A-8I', 'ID'], ['8J-8N', 'JP'], ['8O', 'BW'], ['8P', 'BB'], ['8Q', 'MV'], ['8R', 'GY'],
  ['8S', 'SE'], ['8T-8Y', 'IN'], ['8Z', 'SA'],
  ['9A', 'HR'], ['9B-9D', 'IR'], ['9E-9F', 'ET'], ['9G', 'GH'], ['9H', 'MT'], ['9I-9J', 'ZM'],
  ['9K', 'KW'], ['9L', 'SL'], ['9M', 'MY'], ['9N', 'NP'], ['9O-9T', 'CD'], ['9U', 'BI'],
  ['9V', 'SG'], ['9W', 'MY'], ['9X', 'RW'], ['9Y-9Z', 'TT'],
  // Territories and special prefixes; these come last so they win over the blocks above.
  ['C5', 'GM'], ['KP4', 'PR'], ['NP4', 'PR'], ['WP4', 'PR'], ['KP3', 'PR'], ['NP3', 'PR'],
  ['WP3', 'PR'], ['KP2', 'VI'], ['NP2', 'VI'], ['WP2', 'VI'], ['KH2', 'GU'], ['NH2', 'GU'],
  ['WH2', 'GU'], ['KH0', 'MP'], ['KH8', 'AS'], ['VP2E', 'AI'], ['VP2M', 'MS'], ['VP2V', 'VG'],
  ['VP5', 'TC'], ['VP8', 'FK'], ['VP9', 'BM'], ['GD', 'IM'], ['MD', 'IM'], ['2D', 'IM'],
  ['GJ', 'JE'], ['MJ', 'JE'], ['2J', 'JE'], ['GU', 'GG'], ['MU', 'GG'], ['2U', 'GG'], ['OY', 'FO'],
  ['OX', 'GL'], ['XP', 'GL'], ['JW', 'SJ'], ['JX', 'SJ'], ['3Y', 'BV'], ['VK9', 'AU'], ['2', 'GB'],
];

/** Expands one row's prefix or range into the prefixes it covers. */
export function expandPrefixRow(prefixOrRange: string): string[] {
  const dash = prefixOrRange.indexOf('-');
  if (dash < 0) return [prefixOrRange];
  const first = prefixOrRange.slice(0, dash);
  const last = prefixOrRange.slice(dash + 1);
  const stem = first.slice(0, -1);
  const from = first.charCodeAt(first.length - 1);
  const to = last.charCodeAt(last.length - 1);
  const out: string[] = [];
  for (let code = from; code <= to; code++) out.push(stem + String.fromCharCode(code));
  return out;
}

/** Builds the prefix map from rows taken in order; a later row replaces an earlier code. */
export function buildPrefixMap(rows: readonly PrefixRow[]): ReadonlyMap<string, string> {
  const map = new Map<string, string>();
  for (const [prefixOrRange, country] of rows) {
    for (const prefix of expandPrefixRow(prefixOrRange)) map.set(prefix, country);
  }
  return map;
}

/** Prefix to country code, built once when the page loads and never changed. */
export const prefixMap: ReadonlyMap<string, string> = buildPrefixMap(prefixTable);
