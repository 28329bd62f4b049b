#pragma once
#include <cstdint>

// Interface queries by name through the kernel's interface requests. A
// name longer than 15 characters is queried by its first 15 (the kernel
// reads no more). Each returns 0 on success and -1 on failure, and never
// logs; callers report failures in their own words.

// IPv4 address and netmask, both in network byte order. Success depends on
// the netmask request alone: when only the address request fails, *addr
// keeps the value it had.
int net_get_ipmask(const char* ifname, uint32_t* addr, uint32_t* netmask);

// The first 6 bytes of the hardware address.
int net_get_mac(const char* ifname, unsigned char mac[6]);

int net_get_ifindex(const char* ifname, int* index);
