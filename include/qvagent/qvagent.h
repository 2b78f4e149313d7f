#pragma once
// Everything a host needs of the agent library.

#include <qvagent/Handler.h>
#include <qvagent/Log.h>
#include <qvagent/Token.h>
#include <qvagent/Transaction.h>
#include <qvagent/daemon.h>
#include <qvagent/device_facts.h>
#include <qvagent/local_access.h>
#include <qvagent/upload.h>
