#pragma once
// One PVL request: the parsed transactions and commands, and the response document built from them.
//
// An object lives for one request on the thread that handles it and is never shared. Construction
// parses the whole document; `buildXMLResponse` then asks the reply builders for every command's
// content, and `getXMLReponse` prints the result. Everything parsed is copied out of the request
// document, so nothing refers to the request text after construction.

#include <tinyxml2.h>

#include <boost/shared_ptr.hpp>
#include <string>
#include <utility>
#include <vector>

class XMLRequestProcessor {
  public:
    /// Tag of a parameter object: it names the object's class (see `pvl/command_model.h`).
    enum Command_type {
        FS_GRAB = 1,       ///< FS_Grub
        FS_RENAME = 2,     ///< FS_Rename_Params
        FS_REMOVE = 3,     ///< FS_Remove_Params
        FS_COPY = 4,       ///< FS_Copy_Params
        FS_MOVE = 5,       ///< FS_Move_Params
        FS_MAKEDIR = 6,    ///< FS_Makedir_Params
        FS_PREVIEW = 7,    ///< FS_Preview_Params
        SHARE_ADD = 8,     ///< Share_Add_Params
        SHARE_EDIT = 9,    ///< Share_Add_Params
        SHARE_DELETE = 10  ///< Share_Delete_Params
    };

    /// The values of one parsed file or share command. Readers check the tag of the pair that holds
    /// an object and convert statically to the class the tag names.
    class Base_Command {
      public:
        virtual ~Base_Command() = default;
        /// True when the object holds every value its operation needs. Reads only the object.
        virtual bool isGood() = 0;
    };
    class FS_Grub;
    class FS_Rename_Params;
    class FS_Remove_Params;
    class FS_Copy_Params;
    class FS_Move_Params;
    class FS_Makedir_Params;
    class FS_Preview_Params;
    class Share_Add_Params;
    class Share_Delete_Params;

    /// The accepted parameter objects of one command, in document order, all of one tag. Every
    /// object passed `isGood()` when it was appended and is never changed afterwards.
    using Command_list = std::vector<std::pair<Command_type, boost::shared_ptr<Base_Command>>>;

    /// One command element of the request. A copy shares the parameter objects.
    struct XSCommand {
        std::string cmd;           ///< the element's name: "xs:get", "xs:command", "xs:add", ...
        std::string id;            ///< echoed as the response's "ref-id"
        std::string resourceId;    ///< empty when the request names none
        std::string resourceType;  ///< empty when the request names none
        Command_list commands;     ///< empty for a resource query
    };

    /// One "xs:transaction" element of the request.
    struct XSTransaction {
        std::string id;                   ///< echoed as the response transaction's "ref-id"
        std::vector<XSCommand> commands;  ///< stored commands, in document order
    };

    /// Parses `pvl` (read up to its first NUL). Text that is no XML leaves no transactions and is
    /// no failure. Throws `std::logic_error` for a missing required attribute or a "file-or-folder"
    /// without text, `std::length_error` for a text above 1 MiB, of more parts than the reader is
    /// given or of more than 256 commands and methods (see `pvl/request_parser.h`), and
    /// `boost::bad_lexical_cast` for an "attr" that is no 16-bit number.
    explicit XMLRequestProcessor(const std::string& pvl);

    XMLRequestProcessor(const XMLRequestProcessor&) = delete;
    XMLRequestProcessor& operator=(const XMLRequestProcessor&) = delete;

    /// Builds the response document: one response transaction per parsed transaction and one
    /// response per command, filled by the reply builders. Call once. Lets through what the XML
    /// library or a builder throws (except the out-of-range errors the dispatch catches).
    void buildXMLResponse();

    /// The response document printed in the XML library's indented form. Call after building.
    std::string getXMLReponse();

  private:
    std::string xmlns;
    std::string src;
    std::string dst;
    std::vector<XSTransaction> transactions;
    tinyxml2::XMLDocument responseDoc;

    void answer(tinyxml2::XMLElement& transaction, const XSCommand& command);
    void answer_in_result(tinyxml2::XMLElement& response, const XSCommand& command);
};
