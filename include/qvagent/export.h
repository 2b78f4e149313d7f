#pragma once
// The library is built with hidden symbols; only what a host calls is marked for export.

#define QVAGENT_API __attribute__((visibility("default")))
