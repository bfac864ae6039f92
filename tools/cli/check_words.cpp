#include "check_words.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "translation.h"

namespace sitora::cli {
namespace {

// Every phrase the check's verdicts are made of, with its English. Longer phrases are replaced
// first, so that "无法解析主机名：没有这个主机" is one phrase, not two.
constexpr std::pair<std::string_view, std::string_view> kPhrases[] = {
    {"注册局查无此域名（未注册或已删除）", "the registry has no such domain (not registered, or deleted)"},
    {"注册局不公布到期日期", "the registry publishes no expiry date"},
    {"注册局日期早于登记", "the registry's date is earlier than the register's"},
    {"注册局要求稍后再查（HTTP ", "the registry asks to ask again later (HTTP "},
    {"该后缀没有查询服务", "no lookup service for this suffix"},
    {"已续费，登记未更新", "renewed; the register is not updated"},
    {"登记没有到期日期", "the register has no expiry date"},
    {"没有可查询的域名", "no domain to look up"},
    {"日期一致", "dates agree"},
    {"查询失败：", "lookup failed: "},
    {"已停止", "stopped"},
    {"网址无效：", "invalid address: "},
    {"网址无效", "invalid address"},
    {"没有网址", "no address"},
    {"没有应答（超时）", "no answer (timed out)"},
    {"没有应答：", "no answer: "},
    {"未通过验证：", "not verified: "},
    {"服务器证书未通过验证", "the server's certificate is not verified"},
    {"网站没有出示证书", "the site shows no certificate"},
    {"证书与主机名不符", "the certificate does not match the host name"},
    {"证书尚未生效", "the certificate is not valid yet"},
    {"证书已被吊销", "the certificate is revoked"},
    {"证书已过期", "the certificate has expired"},
    {"证书用途不符（不能用于网站）", "the certificate is not for web sites"},
    {"证书的到期日期无法识别", "the certificate's expiry date cannot be read"},
    {"证书签名无效", "the certificate's signature is invalid"},
    {"证书链中有自签名证书", "a self-signed certificate in the chain"},
    {"自签名证书", "self-signed certificate"},
    {"签发者不受信任", "the issuer is not trusted"},
    {"今天到期", "runs out today"},
    {"已过期 ", "expired "},
    {"证书已过期 ", "certificate expired "},  // "证书已过期 3 天", unlike the verifier's "证书已过期"
    {" 天到期", " days left"},
    {"还有 ", ""},
    {" 天", " days"},
    {"证书", "certificate "},
    {"其他原因（", "other reason ("},
    {"到期事件没有日期", "the expiration event has no date"},
    {"到期日期无法识别：", "expiry date not recognised: "},
    {"应答不是 JSON，或嵌套过深", "the answer is no JSON, or nested too deep"},
    {"应答中没有到期日期", "the answer holds no expiry date"},
    {"应答没有事件（events）", "the answer has no events"},
    {"应答没有到期事件（expiration）", "the answer has no expiration event"},
    {"应答过大", "the answer is too large"},
    {"引导文件不是 JSON，或嵌套过深", "the bootstrap file is no JSON, or nested too deep"},
    {"引导文件没有 services", "the bootstrap file has no services"},
    {"引导文件过大（超过 4 MB）：", "the bootstrap file is too large (over 4 MB): "},
    {"RDAP 引导文件无效：", "the RDAP bootstrap file is invalid: "},
    {"无法取得 RDAP 引导文件：", "cannot fetch the RDAP bootstrap file: "},
    {"无法读取引导文件 ", "cannot read the bootstrap file "},
    {"无法解析主机名：域名服务器出错", "cannot resolve the host name: the name server failed"},
    {"无法解析主机名：域名服务器暂时没有应答", "cannot resolve the host name: the name server did not answer in time"},
    {"无法解析主机名：没有这个主机", "cannot resolve the host name: no such host"},
    {"无法解析主机名：这个主机没有地址", "cannot resolve the host name: the host has no address"},
    {"无法解析主机名（", "cannot resolve the host name ("},
    {"无法解析主机名：", "cannot resolve the host name: "},
    {"无法连接：对方拒绝连接或不可达", "cannot connect: refused or unreachable"},
    {"无法连接", "cannot connect"},
    {"对方拒绝连接", "connection refused"},
    {"主机不可达", "host unreachable"},
    {"网络不可达", "network unreachable"},
    {"连接超时", "connection timed out"},
    {"连接中断", "connection broken"},
    {"连接已断开", "connection closed"},
    {"连接被对方重置", "connection reset by the peer"},
    {"服务器没有应答就断开了连接", "the server closed the connection without answering"},
    {"查询过于频繁", "asked too often"},
    {"请求失败（", "request failed ("},
    {"读取失败", "read failed"},
    {"发送失败", "send failed"},
    {"等待失败", "wait failed"},
    {"系统错误（", "system error ("},
    {"重定向没有目标", "a redirect without a target"},
    {"重定向被拒绝：", "redirect refused: "},
    {"重定向过多", "too many redirects"},
    {"不从 https 转到 http：", "no redirect from https to http: "},
    {"不转到本机或内网地址：", "no redirect to this machine or an internal address: "},
    {"只接受 https 网址（本机地址除外）：", "only https addresses (but this machine's): "},
    {"只接受 https 网址：", "only https addresses: "},
    {"TLS 握手失败：双方没有共同的加密方式", "TLS handshake failed: no cipher in common"},
    {"TLS 握手失败：对方不认识这个主机名", "TLS handshake failed: the server does not know this host name"},
    {"TLS 握手失败：对方不说 TLS（端口不对？）", "TLS handshake failed: the server speaks no TLS (wrong port?)"},
    {"TLS 握手失败：对方内部出错", "TLS handshake failed: the server failed"},
    {"TLS 握手失败：对方只支持过时的协议版本", "TLS handshake failed: the server supports only outdated versions"},
    {"TLS 握手失败：连接被对方关闭", "TLS handshake failed: the server closed the connection"},
    {"TLS 握手失败（", "TLS handshake failed ("},
    {"TLS 握手失败", "TLS handshake failed"},
    {"TLS 无法初始化：", "TLS cannot start: "},
    {"无法发送（libcurl）", "cannot send (libcurl)"},
    {"（", " ("},
    {"）", ")"},
    {"：", ": "},
    {"，", ", "},
};

}  // namespace

std::string CheckWords(std::string_view verdict) {
    if (ReadsChinese()) return std::string(verdict);
    static const std::vector<std::pair<std::string_view, std::string_view>> phrases = [] {
        std::vector<std::pair<std::string_view, std::string_view>> sorted(std::begin(kPhrases), std::end(kPhrases));
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        return sorted;
    }();
    std::string english;
    for (std::size_t at = 0; at < verdict.size();) {
        const auto phrase = std::find_if(phrases.begin(), phrases.end(),
                                         [&](const auto& entry) { return verdict.substr(at).starts_with(entry.first); });
        if (phrase == phrases.end()) {
            english += verdict[at++];
            continue;
        }
        english += phrase->second;
        at += phrase->first.size();
    }
    return english;
}

}  // namespace sitora::cli
