#pragma once
// The command of the family "pvl", and of every family the factory does not know.
// Created only by BaseCmd::Create; owned and deleted by the dispatcher that created it.

#include "core/BaseCmd.h"

class pvlCmd : public BaseCmd {
  public:
    pvlCmd();
    void execute(Transaction* transaction) override;
    ~pvlCmd() override;
};
