/*
 * Answers interface questions by opening a throwaway IPv4 socket per call, filling an ifreq with
 * the name and issuing one or two ioctl requests; the socket closes when each function returns.
 * Addresses are copied out of the generic sockaddr with memcpy rather than read through a cast
 * pointer.
 */
#include "modules/sys/net_query.h"

#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An IPv4 socket used only as a handle for interface requests.
class RequestSocket {
 public:
  RequestSocket() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~RequestSocket() {
    if (fd_ >= 0) close(fd_);
  }
  RequestSocket(const RequestSocket&) = delete;
  RequestSocket& operator=(const RequestSocket&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool request(unsigned long code, ifreq* ifr) const { return ioctl(fd_, code, ifr) == 0; }

 private:
  int fd_;
};

ifreq request_for(const char* ifname) {
  ifreq ifr;
  memset(&ifr, 0, sizeof ifr);
  // strncpy stops at IFNAMSIZ - 1 and the memset leaves the last byte zero, so the name is always
  // terminated.
  strncpy(ifr.ifr_name, ifname, IFNAMSIZ - 1);
  return ifr;
}

uint32_t ipv4_of(const sockaddr& sa) {
  sockaddr_in sin;
  memcpy(&sin, &sa, sizeof sin);
  return sin.sin_addr.s_addr;
}

}  // namespace

int net_get_ipmask(const char* ifname, uint32_t* addr, uint32_t* netmask) {
  RequestSocket sock;
  if (!sock.ok()) return -1;
  ifreq ifr = request_for(ifname);
  if (sock.request(SIOCGIFADDR, &ifr)) *addr = ipv4_of(ifr.ifr_addr);
  // The same ifreq is reused and the address and netmask share one union, so the address must be
  // read out before this request overwrites it.
  if (!sock.request(SIOCGIFNETMASK, &ifr)) return -1;
  *netmask = ipv4_of(ifr.ifr_netmask);
  return 0;
}

int net_get_mac(const char* ifname, unsigned char mac[6]) {
  RequestSocket sock;
  if (!sock.ok()) return -1;
  ifreq ifr = request_for(ifname);
  if (!sock.request(SIOCGIFHWADDR, &ifr)) return -1;
  memcpy(mac, ifr.ifr_hwaddr.sa_data, 6);
  return 0;
}

int net_get_ifindex(const char* ifname, int* index) {
  RequestSocket sock;
  if (!sock.ok()) return -1;
  ifreq ifr = request_for(ifname);
  if (!sock.request(SIOCGIFINDEX, &ifr)) return -1;
  *index = ifr.ifr_ifindex;
  return 0;
}
