# Sourced by the tests that drive an installed or a released gateway:
#   control_route PORT   sends ROUTE 3 12 to the control server on
#                        127.0.0.1:PORT (trying for 10 s while it does not
#                        listen yet) and prints the reply line, "" for none.
control_route() {
  local reply="" tries
  for tries in $(seq 50); do
    if exec 3<>"/dev/tcp/127.0.0.1/$1"; then
      printf 'ROUTE 3 12\n' >&3
      IFS= read -r -t 5 reply <&3 || true
      exec 3>&-
      break
    fi 2>/dev/null
    sleep 0.2
  done
  printf '%s' "${reply%$'\r'}"
}
