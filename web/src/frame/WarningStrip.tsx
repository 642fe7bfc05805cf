// The settings notice between the top bar and the rest, while there is one.

export function WarningStrip({ warning }: { warning: string | null }) {
  if (!warning) return null;
  return (
    <div
      class="long-text flex-none border-b border-warn/40 bg-warn/10 px-4 py-2 text-warn"
      style={{ fontSize: "13px" }}
      role="alert"
      title={warning}
    >
      {warning}
    </div>
  );
}
