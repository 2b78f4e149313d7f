#include "core/Response.h"

#include <curl/curl.h>
#include <qvagent/Transaction.h>

#include <memory>
#include <mutex>

#include "core/Log.h"
#include "core/crypto_library.h"
#include "core/nvram_helpers.h"
#include "core/post_sockets.h"

namespace {

const long connect_timeout_seconds = 30;
const long stalled_transfer_seconds = 60;
const std::string::size_type credentials_limit = 255;

using curl_handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// curl_global_init is not thread-safe, and sends start on several workers at once.
void init_curl_once() {
    static std::once_flag done;
    std::call_once(done, [] {
        init_crypto_library();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

// The server's answer is read and dropped: a host's standard output is its reply channel.
size_t discard_answer(char*, size_t size, size_t count, void*) { return size * count; }

bool read_credentials(std::string& credentials) {
    std::string user;
    std::string password;
    if (!nvram_get_value("quorvane_hostname", user) || user.empty() ||
        !nvram_get_value("quorvane_password", password) || password.empty()) {
        return false;
    }
    credentials = (user + ":" + password).substr(0, credentials_limit);
    return true;
}

// The callback URL comes from outside; libcurl would also speak file, gopher, smtp and more.
CURLcode allow_only_http(CURL* curl) {
#if LIBCURL_VERSION_NUM >= 0x075500
    return curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
#else
    return curl_easy_setopt(curl, CURLOPT_PROTOCOLS, CURLPROTO_HTTP | CURLPROTO_HTTPS);
#endif
}

CURLcode set_options(CURL* curl, const std::string& credentials, const std::string& url,
                     const std::string& body) {
    CURLcode result = curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const auto next = [&result](CURLcode code) {
        if (result == CURLE_OK) result = code;
    };
    next(curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)));
    next(curl_easy_setopt(curl, CURLOPT_USERPWD, credentials.c_str()));
    next(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()));
    next(curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data()));
    next(curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
    next(allow_only_http(curl));
    next(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, connect_timeout_seconds));
    next(curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L));
    next(curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, stalled_transfer_seconds));
    next(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_answer));
    next(watch_post_sockets(curl));
    return result;
}

}  // namespace

void Response::send(Transaction* transaction) {
    if (transaction == nullptr) {
        LOG(error) << "Error: <Response::send> invalid parameter: Transaction.";
        return;
    }
    const std::string url = transaction->getCallbackUrl();
    const std::string body = transaction->getResponse();
    if (!send(url, body)) LOG(error) << "Cannot send response to server.";
}

bool Response::send(const std::string& url, const std::string& body) {
    std::string credentials;
    if (!read_credentials(credentials)) {
        LOG(error) << "Cannot send data to server because device credentials are not present";
        return false;
    }
    init_curl_once();
    const curl_handle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        LOG(error) << "Cannot create CURL context!";
        return false;
    }
    CURLcode result = set_options(curl.get(), credentials, url, body);
    if (result == CURLE_OK) {
        LOG(trace) << "Sending data: " << body;
        LOG(debug) << "curl_easy_perform starting";
        result = curl_easy_perform(curl.get());
        LOG(debug) << "curl_easy_perform ending";
    }
    if (result != CURLE_OK) {
        LOG(error) << "Send error: " << curl_easy_strerror(result);
        return false;
    }
    return true;
}
