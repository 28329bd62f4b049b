#!/bin/sh
# Installs every build and test dependency from Debian's packages.
# Idempotent: apt-get skips what is already there.
set -eu
export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake pkg-config git ca-certificates \
  liblua5.3-dev lua5.3 \
  lua-socket lua-socket-dev lua-cjson lua-cjson-dev lua-filesystem lua-filesystem-dev \
  libmbedtls-dev zlib1g-dev libpcap-dev libcjson-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  clang libclang-rt-14-dev llvm \
  faketime ipset iptables iproute2 psmisc tar procps util-linux openssl \
  >/dev/null
