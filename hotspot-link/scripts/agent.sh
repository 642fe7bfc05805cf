# Harnwick hotspot agent. Read-only: it prints the hotspot's settings, name lists, health
# figures and MMDVMHost log lines on standard output and changes nothing on the Pi.
# Sent on the standard input of "sh -s": everything sits in functions and runs only from
# the last line, so a script cut short in transit does nothing.

zav_ini() {
  # zav_ini FILE SECTION KEY: the KEY value of the first [SECTION], unchanged.
  [ -r "$1" ] || return 0
  awk -v sec="[$2]" -v key="$3=" '
    !inside { if (index($0, sec) == 1) inside = 1; next }
    index($0, "[") == 1 { exit }
    index($0, key) == 1 { print substr($0, length(key) + 1); exit }
  ' "$1" </dev/null 2>/dev/null
}

zav_config() {
  addr=$(zav_ini "$zav_cfg/mmdvmhost" "DMR Network" Address)
  if [ -n "$addr" ]; then
    printf '#CFG dmr_address=%s\n' "$addr"
    if [ -r "$zav_etc/DMR_Hosts.txt" ]; then
      grep -F -- "$addr" "$zav_etc/DMR_Hosts.txt" </dev/null 2>/dev/null \
        | grep -v '^#' 2>/dev/null | head -n 1 2>/dev/null
    fi | awk '{ print "#DMRHOST " $0 }' 2>/dev/null
  fi
  for key in RXFrequency TXFrequency; do
    val=$(zav_ini "$zav_cfg/mmdvmhost" Info "$key")
    [ -n "$val" ] && printf '#CFG %s=%s\n' "$key" "$val"
  done
  val=$(zav_ini "$zav_cfg/ysfgateway" Network Startup)
  [ -n "$val" ] && printf '#CFG ysf_startup=%s\n' "$val"
  if [ -r "$zav_etc/TGList_BM.txt" ]; then
    awk 'NR > 40000 { exit } { print "#TG " $0 }' "$zav_etc/TGList_BM.txt" </dev/null 2>/dev/null
  fi
  return 0
}

zav_stop_follower() {
  if [ -n "$zav_follower" ]; then
    kill "$zav_follower" 2>/dev/null
    zav_follower=""
  fi
}

zav_stop() {
  zav_stop_follower
  if [ -n "$zav_nap" ]; then
    kill "$zav_nap" 2>/dev/null
    zav_nap=""
  fi
}

zav_whole_lines() {
  # The follower's output stage: tail passes a partly written line through at once, so only
  # lines ended by their line feed go on, each in one write, and never with a status line of
  # ours in the middle. Its first input line is the pid of its tail, which it ends on its way out.
  IFS= read -r zav_tail_pid
  trap 'kill "$zav_tail_pid" 2>/dev/null; exit 0' TERM HUP
  while IFS= read -r zav_line; do
    printf '%s\n' "$zav_line" || break
  done
  kill "$zav_tail_pid" 2>/dev/null
}

zav_follow_log() {
  newest=$(ls -t "$zav_log_dir"/MMDVM-*.log </dev/null 2>/dev/null | head -n 1)
  if [ -z "$newest" ]; then
    printf '#NOLOG %s\n' "$zav_log_dir"
    return 0
  fi
  [ "$newest" = "$zav_log" ] && return 0
  zav_stop_follower
  zav_log=$newest
  # Count first: the replay is the last 200 of these n lines and the follower starts at
  # line n + 1, so a line written meanwhile comes once, from the follower.
  n=$(wc -l <"$zav_log" 2>/dev/null)
  n=${n##* }
  case $n in '' | *[!0-9]*) n=0 ;; esac
  printf '#FILE %s\n' "$zav_log"
  head -n "$n" "$zav_log" </dev/null 2>/dev/null | tail -n 200 2>/dev/null
  printf '#LIVE\n'
  sh -c 'echo "$$"; exec tail -n "+$1" -F "$2"' zav_tail "$((n + 1))" "$zav_log" </dev/null 2>/dev/null \
    | zav_whole_lines &
  zav_follower=$!
}

zav_health() {
  temp=$(cat /sys/class/thermal/thermal_zone0/temp </dev/null 2>/dev/null)
  load=$(awk '{ print $1; exit }' /proc/loadavg </dev/null 2>/dev/null)
  up=$(awk '{ split($1, p, "."); print p[1]; exit }' /proc/uptime </dev/null 2>/dev/null)
  mem=$(awk '
    /^MemTotal:/ { total = $2 }
    /^MemAvailable:/ { avail = $2 }
    END { if (total > 0) printf "%d", (total - avail) * 100 / total }
  ' /proc/meminfo </dev/null 2>/dev/null)
  disk=$(df -P / </dev/null 2>/dev/null | awk 'NR == 2 { sub(/%$/, "", $5); print $5; exit }' 2>/dev/null)
  printf '#HEALTH temp=%s load=%s up=%s mem=%s disk=%s\n' "$temp" "$load" "$up" "$mem" "$disk"
}

zav_ysf_link() {
  ls -tr "$zav_log_dir"/YSFGateway-*.log </dev/null 2>/dev/null | tail -n 5 2>/dev/null \
    | while IFS= read -r f; do
        grep -i -E 'linked to|unlink|link to|disconnect|connection to' "$f" </dev/null 2>/dev/null
      done | tail -n 1 2>/dev/null
}

zav_main() {
  exec </dev/null 2>/dev/null
  zav_log_dir=${ZAV_LOG_DIR:-/var/log/pi-star}
  zav_etc=${ZAV_ETC:-/usr/local/etc}
  zav_cfg=${ZAV_CFG:-/etc}
  zav_log=""
  zav_follower=""
  zav_nap=""
  zav_last_link=""
  trap '' PIPE
  trap 'zav_stop' EXIT
  trap 'exit 0' HUP TERM
  zav_config
  while :; do
    zav_follow_log
    # UTC: MMDVMHost stamps its log lines in UTC and the program compares the two.
    printf '#DATE %s.000\n' "$(date -u '+%Y-%m-%d %H:%M:%S' </dev/null 2>/dev/null)" || exit 0
    zav_health || exit 0
    link=$(zav_ysf_link)
    if [ "$link" != "$zav_last_link" ]; then
      zav_last_link=$link
      printf '#YSFLINK %s\n' "$link"
    fi
    printf '#HB\n' || exit 0
    sleep 5 </dev/null 2>/dev/null &
    zav_nap=$!
    wait "$zav_nap"
    zav_nap=""
  done
}

zav_main
