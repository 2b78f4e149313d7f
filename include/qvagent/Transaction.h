#pragma once
// One request and its answer.
//
// Ownership: the host creates a Transaction and holds it through a std::shared_ptr; the remote
// dispatcher's task holds another share. A command gets a plain pointer that is valid while its
// execute() runs. An upload writer handed over with set_downloader() belongs to the transaction.
//
// Threads: no lock inside. One thread uses a transaction at a time: the host while it fills it,
// then the worker that runs its task (or the host again for a local transaction).
//
// Failure: nothing here throws but std::bad_alloc; accessors write no log record.

#include <qvagent/export.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class fs_downloader;

enum ETransactionCode {
    CODE_OK = 0,
    CODE_FAILED = 1,
    CODE_NOREPLY = 6,  // nothing is posted, and a local request answers ""
    CODE_UNDEFINED = 255,
};

class QVAGENT_API Transaction {
  public:
    /// A remote transaction (isLocal false) parses `request` at once:
    ///   family ":" guid ":" param 0 ":" ... ":" base64(auth info) ":" base64(callback URL)
    /// A malformed one is logged as "wrong request" and still usable. A local transaction keeps
    /// the string only; the host adds its parameters with addRequestParam().
    /// A remote request longer than `max_request_length` bytes, with more than
    /// `max_request_params` parameters, a family longer than `max_family_length` bytes, a guid
    /// longer than `max_guid_length` or a callback URL longer than `max_callback_url_length` is
    /// refused whole, with an error record: it keeps its text and gets no field, so no command
    /// is asked for and no reply can be posted.
    Transaction(const std::string& request, bool isLocal);

    /// The longest remote request string that is parsed. Every request that the commands know
    /// is far shorter; a longer one would cost the process several times its size.
    static constexpr std::size_t max_request_length = 8 * 1024 * 1024;
    /// The most parameters a remote request may have; the commands read at most nine.
    static constexpr std::size_t max_request_params = 64;
    /// The longest family, guid and callback URL (decoded) of a remote request. The family is
    /// copied for the task that runs it; the guid and the URL stay for as long as the reply's
    /// post lasts, and the post carries both.
    static constexpr std::size_t max_family_length = 1024;
    static constexpr std::size_t max_guid_length = 4096;
    static constexpr std::size_t max_callback_url_length = 8192;
    /// Deletes the owned upload writer, if any.
    virtual ~Transaction();

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const std::string& getGuid() const { return guid; }
    const std::string& getMethod() const { return method; }
    void setMethod(const std::string& value) { method = value; }
    const std::string& getMoniker() const { return moniker; }
    void setMoniker(const std::string& value) { moniker = value; }
    void setBodyType(const std::string& value) { bodyType = value; }
    const std::string& getAuthInfo() const { return authInfo; }
    void setAuthInfo(const std::string& value) { authInfo = value; }
    const std::string& getCallbackUrl() const { return callbackUrl; }
    void setCallbackUrl(const std::string& value) { callbackUrl = value; }
    ETransactionCode getCode() const { return code; }
    void setCode(ETransactionCode value) { code = value; }
    const std::string& getRequest() const { return request; }
    bool isLocalTransaction() const { return isLocal; }

    /// A copy of the last request parameter; "" when there is none.
    std::string getBody() const;

    /// Appends and returns the new parameter's index.
    int addRequestParam(const std::string& param);
    /// False, leaving `out` alone, for an index below 0 or at or beyond the count.
    bool getRequestParam(int index, std::string& out) const;
    /// The same without a copy: `out` shows the parameter as the transaction holds it, and is
    /// valid until the transaction changes or lets go of its request.
    bool getRequestParam(int index, std::string_view& out) const;
    int addResponseParam(const std::string& param);
    bool getResponseParam(int index, std::string& out) const;

    /// Rebuilds the reply envelope from the current fields and returns it.
    const std::string& getResponse();
    /// Prints the reply envelope into the `response` field.
    void buildResponse();

    fs_downloader* get_downloader() const { return downloader; }
    /// Takes ownership of `writer`; a different writer held until now is deleted.
    void set_downloader(fs_downloader* writer);

    /// Splits `request` into the fields; the constructor calls it for a remote transaction.
    /// A remote request's parameters are parts of its one copy of the request string.
    void parseRequest();

    /// Lets go of the request string, the request parameters and the auth info, once the command
    /// has read them: the remote dispatcher calls it before the reply is posted, so that a post
    /// waiting on a slow peer holds only the reply. The guid and the callback URL stay.
    void releaseRequest();

  private:
    std::string guid;
    std::string method;
    std::string moniker;
    std::string bodyType;
    std::string authInfo;
    ETransactionCode code = CODE_UNDEFINED;
    std::string request;
    std::string response;
    std::string callbackUrl;
    std::vector<std::pair<std::size_t, std::size_t>> parsedParams;  // places in `request`
    std::vector<std::string> addedParams;  // given by addRequestParam, after the parsed ones
    std::vector<std::string> responseParams;
    fs_downloader* downloader = nullptr;
    bool isLocal;
};
