#include "library/http.h"

#include <curl/curl.h>
#include <mutex>
#include <vector>

namespace vfs::library {

namespace {
std::once_flag curlInit;
std::mutex poolMu;
std::vector<CURL*> pool;
}  // namespace

CURL* takeHandle() {
    std::call_once(curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    {
        std::lock_guard<std::mutex> lk(poolMu);
        if (!pool.empty()) {
            CURL* h = pool.back();
            pool.pop_back();
            curl_easy_reset(h);
            return h;
        }
    }
    return curl_easy_init();
}

void giveHandle(CURL* h) {
    std::lock_guard<std::mutex> lk(poolMu);
    if (pool.size() < 16) {
        pool.push_back(h);
    } else {
        curl_easy_cleanup(h);
    }
}

Performed performAbortable(const Context& ctx, CURL* h) {
    Performed out;
    CURLM* m = curl_multi_init();
    curl_multi_add_handle(m, h);
    {
        CancelHook hook(ctx, [m] { curl_multi_wakeup(m); });
        for (;;) {
            int running = 0;
            if (curl_multi_perform(m, &running) != CURLM_OK) {
                out.code = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                int left = 0;
                while (CURLMsg* msg = curl_multi_info_read(m, &left))
                    if (msg->msg == CURLMSG_DONE) out.code = msg->data.result;
                break;
            }
            if (ctx.cancelled()) {
                out.aborted = true;
                break;
            }
            curl_multi_poll(m, nullptr, 0, 1000, nullptr);
            if (ctx.cancelled()) {
                out.aborted = true;
                break;
            }
        }
    }
    curl_multi_remove_handle(m, h);
    curl_multi_cleanup(m);
    return out;
}

namespace {
size_t collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}
}  // namespace

Result<HttpReply> postJson(const Context& ctx, const std::string& url, const std::string& user,
                           const std::string& pass, const std::string& body) {
    if (ctx.cancelled()) return cancelledError();
    CURL* h = takeHandle();
    if (!h) return err("http: cannot create a handle");
    HttpReply reply;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(h, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, pass.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");

    Performed done = performAbortable(ctx, h);
    curl_slist_free_all(headers);
    if (done.aborted) {
        curl_easy_cleanup(h);  // its connection was cut mid-request: don't reuse it
        return cancelledError();
    }
    if (done.code != CURLE_OK) {
        curl_easy_cleanup(h);
        return err(std::string("storage library: ") + curl_easy_strerror(done.code));
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
    giveHandle(h);
    return reply;
}

}  // namespace vfs::library
