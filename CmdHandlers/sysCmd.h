#pragma once
// The command of the family "sys".
// Created only by BaseCmd::Create; owned and deleted by the dispatcher that created it.

#include "core/BaseCmd.h"

class sysCmd : public BaseCmd {
  public:
    sysCmd();
    void execute(Transaction* transaction) override;
    ~sysCmd() override;
};
