# Sourced by the end-to-end shell scripts whose program talks to a local HTTPS stand-in:
# `make_test_tls <dir>` makes there an authority of its own ("ca.pem", which the program is
# told to trust) and the server's certificate for 127.0.0.1 and localhost ("srv.pem",
# "srv.key"); openssl's chatter goes to "<dir>/openssl.log". Fails when openssl does.
make_test_tls() {
  local dir="$1"
  mkdir -p "$dir"
  (
    set -e
    cd "$dir"
    local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
    openssl req -x509 "${ec[@]}" -days 2 -subj /CN=test-ca -keyout ca.key -out ca.pem
    openssl req "${ec[@]}" -subj /CN=127.0.0.1 -keyout srv.key -out srv.csr
    printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >ext.cnf
    openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf -out srv.pem
  ) >"$dir/openssl.log" 2>&1
}
