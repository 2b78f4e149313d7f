#pragma once
// The command of the family "fs".
// Created only by BaseCmd::Create; owned and deleted by the dispatcher that created it.

#include "core/BaseCmd.h"

class fsCmd : public BaseCmd {
  public:
    fsCmd();
    void execute(Transaction* transaction) override;
    ~fsCmd() override;
};
