#include "core/Response.h"

#include <curl/curl.h>
#include <qvagent/Transaction.h>

#include <atomic>
#include <cstdio>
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
// A post may take this long in all, and longer by the time its body takes at the floor speed, so
// that a large reply still reaches a slow cloud while a peer that drips its answer is let go.
std::atomic<long long> base_post_milliseconds{120000};
constexpr curl_off_t floor_bytes_per_second = 64 * 1024;
constexpr std::size_t answer_limit = 64 * 1024;

using curl_handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// curl_global_init is not thread-safe, and sends start on several workers at once.
void init_curl_once() {
    static std::once_flag done;
    std::call_once(done, [] {
        init_crypto_library();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

// The server's answer is read and dropped: a host's standard output is its reply channel. Past
// `answer_limit` bytes the exchange ends, so an endless answer holds no worker.
struct answer_count {
    std::size_t bytes = 0;
    bool cut = false;
};

size_t discard_answer(char*, size_t size, size_t count, void* user) {
    auto& answer = *static_cast<answer_count*>(user);
    const std::size_t got = size * count;
    if (got > answer_limit - answer.bytes) {
        answer.cut = true;
        return 0;
    }
    answer.bytes += got;
    return got;
}

curl_off_t overall_milliseconds(std::size_t body_size) {
    return base_post_milliseconds.load() +
           static_cast<curl_off_t>(body_size) * 1000 / floor_bytes_per_second;
}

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
                     const std::string& body, answer_count& answer) {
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
    next(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                          static_cast<long>(overall_milliseconds(body.size()))));
    next(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard_answer));
    next(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer));
    next(watch_post_sockets(curl));
    return result;
}

// Posts `body` to `url`, logging each failure. Null when the HTTP exchange completed, whatever its
// status; otherwise a fixed text that says what failed.
const char* post(const std::string& url, const std::string& body) {
    std::string credentials;
    if (!read_credentials(credentials)) {
        LOG(error) << "Cannot send data to server because device credentials are not present";
        return "the device credentials are not present";
    }
    init_curl_once();
    const curl_handle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        LOG(error) << "Cannot create CURL context!";
        return "cannot create a transfer handle";
    }
    answer_count answer;
    CURLcode result = set_options(curl.get(), credentials, url, body, answer);
    if (result == CURLE_OK) {
        LOG(trace) << "Sending data: " << body;
        LOG(debug) << "curl_easy_perform starting";
        result = curl_easy_perform(curl.get());
        LOG(debug) << "curl_easy_perform ending";
    }
    // An answer cut at its limit came after the whole reply: the post is delivered.
    if (result == CURLE_WRITE_ERROR && answer.cut) {
        LOG(debug) << "The server's answer was cut after " << answer_limit << " bytes";
        return nullptr;
    }
    if (result != CURLE_OK) {
        LOG(error) << "Send error: " << curl_easy_strerror(result);
        return curl_easy_strerror(result);
    }
    return nullptr;
}

}  // namespace

void Response::send(Transaction* transaction) {
    if (transaction == nullptr) {
        LOG(error) << "Error: <Response::send> invalid parameter: Transaction.";
        return;
    }
    const std::string url = transaction->getCallbackUrl();
    const std::string body = transaction->getResponse();
    const char* const failure = post(url, body);
    if (failure == nullptr) return;
    LOG(error) << "Cannot send response to server.";
    // With no log output set up, standard error is the only place that can tell the host's
    // operator why no reply arrived. The URL stays out of it: it may carry a password.
    if (!log_accepts(error)) std::fprintf(stderr, "qvagent: cannot send a reply: %s\n", failure);
}

bool Response::send(const std::string& url, const std::string& body) {
    return post(url, body) == nullptr;
}

void Response::set_base_time_limit(std::chrono::milliseconds time) {
    base_post_milliseconds.store(time.count());
}
