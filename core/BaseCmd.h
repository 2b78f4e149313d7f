#pragma once
// The command interface: one command object runs one transaction and is then deleted.
//
// A command reports everything through the transaction (result code, response parameters,
// method, moniker and body type). Exceptions from execute() are not caught by the remote task.

#include <string>

class Transaction;

class BaseCmd {
  public:
    BaseCmd() = default;
    virtual void execute(Transaction* transaction) = 0;
    virtual ~BaseCmd() = default;

    BaseCmd(const BaseCmd&) = delete;
    BaseCmd& operator=(const BaseCmd&) = delete;

    /// A new command for `family` ("pvl", "fs", "sys", compared exactly); any other family is
    /// logged as unknown and gets the "pvl" command. Never null; the caller deletes it.
    static BaseCmd* Create(const std::string& family);
};
