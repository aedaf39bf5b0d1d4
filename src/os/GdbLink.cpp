/*
 * Decides from the spelling of an address alone, without opening anything, whether it means a
 * serial line.
 */
#include "os/GdbLink.h"

namespace os {

bool IsSerialAddress(std::string_view address) {
  if (address.find('/') != std::string_view::npos || address.find('\\') != std::string_view::npos)
    return true;
  // "COM3" is serial, but "com:1234" is a host with a port.
  if (address.size() > 3 && (address[0] == 'C' || address[0] == 'c') &&
      (address[1] == 'O' || address[1] == 'o') && (address[2] == 'M' || address[2] == 'm'))
    return address.find(':') == std::string_view::npos;
  return false;
}

}  // namespace os
