#pragma once
// Everything a host needs of the agent library.

#include <qvagent/Handler.h>
#include <qvagent/Transaction.h>
