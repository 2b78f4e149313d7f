#pragma once
// The two documents by which the device introduces itself on the local network: the one-line
// JSON discovery answer and the UPnP device description. The host serves them; the getters that
// gather the facts are declared in <qvagent/device_facts.h>. The builders here are pure.

#include <cstddef>
#include <string>

namespace HVS {

/// What the documents say. Each text is taken as the device gives it; the builders escape it.
struct DeviceIdentity {
    std::string friendly_name;
    std::string model;
    std::string serial;
    std::string interface;
    std::string mac_address;
    std::string ipv4_address;
    std::string ipv4_netmask;
};

/// The discovery answer: one line of JSON, at most 4095 bytes.
std::string discovery_document(const DeviceIdentity& device);

/// The UPnP device description: fifteen lines of XML, at most 4095 bytes.
std::string description_document(const DeviceIdentity& device);

/// Both documents hold at most this many bytes: a device text that would not fit is shortened
/// after a whole character or escape (device/facts/written_text.h), so each stays a whole document.
inline constexpr std::size_t device_document_limit = 4095;

}  // namespace HVS
