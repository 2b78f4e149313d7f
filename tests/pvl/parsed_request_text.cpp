/*
 * Turns a parsed request into indented text, walking from the root through its transactions and
 * commands to each parameter object. Parameter objects are held through a common base, so the tag
 * stored beside each one decides which type it is cast to and which fields are written. Nothing
 * checks that tag against the object: the two must agree. Lists, property maps and shares have
 * helpers of their own, which append to the same stream and leave the line break to the outermost
 * function.
 */
#include "parsed_request_text.h"

#include <sstream>

#include "pvl/command_model.h"

namespace pvl_test {
namespace {

using P = XMLRequestProcessor;

std::string join(const std::list<std::string>& items) {
    std::string text;
    // The parentheses matter: `+` binds tighter than `?:`, so without them no item would ever be
    // added.
    for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
    return "[" + text + "]";
}

// A map iterates in key order, so expectations list keys sorted: b=2 put in before a=1 still gives
// {a=1,b=2}.
std::string join(const std::map<std::string, std::string>& properties) {
    std::string text;
    for (const auto& [key, value] : properties)
        text += (text.empty() ? "" : ",") + key + "=" + value;
    return "{" + text + "}";
}

// Each share starts with its own blank, so the list follows the tag directly. Users end with a
// semicolon each, and a protocol without users prints [].
void describe_shares(std::ostream& out, const std::list<HVS::shares::share>& shares) {
    for (const auto& share : shares) {
        out << " share(" << share.id << join(share.properties);
        for (const auto& protocol : share.protocols) {
            out << " " << protocol.name << join(protocol.properties) << "[";
            for (const auto& user : protocol.users) out << user.id << ":" << user.access << ";";
            out << "]";
        }
        out << ")";
    }
}

// Copy and move parameters are separate types with equally named fields, so one template serves
// both; the caller writes the tag first.
template <class Transfer>
void describe_transfer(std::ostream& out, const P::Base_Command& params) {
    const auto& p = static_cast<const Transfer&>(params);
    out << " files=" << join(p.files) << " from=" << p.fromFolder << " to=" << p.toFolder;
}

void describe_params(std::ostream& out, P::Command_type type, const P::Base_Command& params) {
    switch (type) {
        case P::FS_GRAB: {
            const auto& p = static_cast<const P::FS_Grub&>(params);
            out << "FS_GRAB path=" << p.path << " attr=" << p.attr;
            return;
        }
        case P::FS_RENAME: {
            const auto& p = static_cast<const P::FS_Rename_Params&>(params);
            out << "FS_RENAME old=" << p.oldPath << " new=" << p.newName;
            return;
        }
        case P::FS_REMOVE: {
            const auto& p = static_cast<const P::FS_Remove_Params&>(params);
            out << "FS_REMOVE files=" << join(p.files) << " from=" << p.fromFolder;
            return;
        }
        case P::FS_COPY:
            out << "FS_COPY";
            return describe_transfer<P::FS_Copy_Params>(out, params);
        case P::FS_MOVE:
            out << "FS_MOVE";
            return describe_transfer<P::FS_Move_Params>(out, params);
        case P::FS_MAKEDIR:
            out << "FS_MAKEDIR path=" << static_cast<const P::FS_Makedir_Params&>(params).path;
            return;
        case P::FS_PREVIEW: {
            const auto& p = static_cast<const P::FS_Preview_Params&>(params);
            out << "FS_PREVIEW path=" << p.path << " width=" << p.width << " height=" << p.height;
            return;
        }
        // Both tags carry the same parameter type, so only the word printed tells an addition from
        // an edit.
        case P::SHARE_ADD:
        case P::SHARE_EDIT:
            out << (type == P::SHARE_ADD ? "SHARE_ADD" : "SHARE_EDIT");
            return describe_shares(out, static_cast<const P::Share_Add_Params&>(params).shares);
        case P::SHARE_DELETE:
            out << "SHARE_DELETE " << static_cast<const P::Share_Delete_Params&>(params).shareName;
            return;
    }
    // Reached only by a tag without a case above, which then shows as a number in the failing
    // comparison.
    out << "unknown tag " << type;
}

}  // namespace

// Empty values still keep their separating blanks: a request with nothing read gives "root" and
// three blanks.
std::string describe(const pvl::ParsedRequest& request) {
    std::ostringstream out;
    out << "root " << request.xmlns << " " << request.src << " " << request.dst << "\n";
    for (const auto& transaction : request.transactions) {
        out << "transaction " << transaction.id << "\n";
        for (const auto& command : transaction.commands) {
            out << "  " << command.cmd << " " << command.id << " " << command.resourceId << "."
                << command.resourceType << "\n";
            for (const auto& [type, params] : command.commands) {
                out << "    ";
                describe_params(out, type, *params);
                out << "\n";
            }
        }
    }
    return out.str();
}

// `commands` is inserted as it stands, so callers escape it themselves. The id, source and target
// are repeated in the expectations of the tests that use it.
std::string one_transaction(const std::string& commands) {
    return R"(<xs:pvl xmlns:xs="urn:pvl" src="cloud" dst="device"><xs:transaction id="t1">)" +
           commands + "</xs:transaction></xs:pvl>";
}

}  // namespace pvl_test
