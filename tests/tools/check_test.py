#!/usr/bin/env python3
"""sitora-cli check against stand-in registries and sites on 127.0.0.1.

An RDAP server with its own bootstrap file, a WHOIS server speaking CNNIC's format (with its
rate-limit reply), and TLS servers whose certificates openssl made with chosen notAfter dates.
Checked: each verdict, the hostile answers (malformed JSON, no events, a redirect loop, a 50 MB
body, a silent server) as failures with their reasons, the cache (a second run asks nobody,
--refresh asks again), the exit codes, and a run over 300 records sharing 120 domains that asks
each domain once and keeps one second between questions to a host (counted at the servers)."""
import datetime, http.server, json, os, socket, socketserver, ssl, subprocess, sys, tempfile, threading, time

cli = sys.argv[1]
work = tempfile.mkdtemp()
# The verdicts as a Chinese reader gets them.
env = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"), XDG_CACHE_HOME=os.path.join(work, "cache"),
           LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8", LANGUAGE="", SSL_CERT_FILE=os.path.join(work, "ca.pem"))
env.pop("SSL_CERT_DIR", None)
env.pop("DBUS_SESSION_BUS_ADDRESS", None)  # the reminder below tells its webhook only
env["XDG_RUNTIME_DIR"] = os.path.join(work, "run")
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
failures = []
today = datetime.date.today()


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def register(name, rows):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    subprocess.run([cli, "newdb", os.path.join(folder, "db.mdb")], check=True, env=env, capture_output=True)
    for carrier in ("key.exe", "sk.exe"):
        open(os.path.join(folder, carrier), "w").close()
    listing = os.path.join(work, name + ".csv")
    with open(listing, "w", encoding="utf-8") as f:
        f.write("web_id,web_address,web_domain,web_time,web_endtime,web_domaintime,web_enddomaintime\n")
        for number, (address, domain, runs_out) in enumerate(rows, start=100001):
            f.write(f"{number},{address},{domain},2025-1-1,2099-1-1,2025-1-1,{runs_out}\n")
    imported = subprocess.run([cli, "import", listing, "--folder", folder, "--password-stdin"], input="\n",
                              env=env, capture_output=True, text=True)
    check(imported.returncode == 0, "import: " + imported.stderr)
    return folder


def run(folder, *args):
    started = time.monotonic()
    done = subprocess.run([cli, "check", "--folder", folder, "--password-stdin", *args], input="\n", env=env,
                          capture_output=True, text=True, timeout=300)
    return done, time.monotonic() - started


class Quiet(socketserver.ThreadingMixIn):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        pass  # a client that gave up (the silent server's timeout) is what the test wants


# --- the RDAP registry -----------------------------------------------------------------------
asked = {}  # path -> times asked
asked_at = {}  # port -> monotonic times
lock = threading.Lock()
hooked = []
registry = {"agree.com": "2027-05-01T04:00:00Z", "renewed.com": "2028-05-01T04:00:00Z",
            "earlier.com": "2027-02-01T00:00:00.000+08:00", "xn--fsqu00a.com": "2027-05-01T00:00:00Z",
            "busy.com": "2027-05-01T00:00:00Z"}


class Rdap(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):  # the reminder's webhook
        hooked.append(json.loads(self.rfile.read(int(self.headers["Content-Length"]))))
        self.answer(200, b'{"errcode": 0}')

    def do_GET(self):
        with lock:
            asked[self.path] = asked.get(self.path, 0) + 1
            asked_at.setdefault(self.server.server_port, []).append(time.monotonic())
            times = asked[self.path]
        name = self.path.rsplit("/", 1)[-1]
        if self.path == "/dns.json":
            return self.answer(200, json.dumps(bulk_bootstrap).encode())
        if name == "slow.com":
            time.sleep(13)
        if name == "busy.com" and times == 1:
            return self.answer(429, b"", [("Retry-After", "2")])
        if name == "loop.com":
            return self.answer(302, b"", [("Location", f"http://127.0.0.1:{self.server.server_port}{self.path}")])
        if name == "outside.com":
            return self.answer(302, b"", [("Location", "http://rdap.example.net/domain/outside.com")])
        if name == "noevents.com":
            return self.answer(200, json.dumps({"objectClassName": "domain", "ldhName": name}).encode())
        if name == "badjson.com":
            return self.answer(200, b'{"events": [{"eventAction": "expiration", "eventDate": ')
        if name == "huge.com":
            self.send_response(200)
            self.end_headers()
            chunk = b" " * (1 << 20)
            try:
                for _ in range(50):
                    self.wfile.write(chunk)
            except OSError:
                pass
            return
        if name.startswith("bulk") or name in registry:
            when = registry.get(name, "2027-05-01T00:00:00Z")
            events = [{"eventAction": "registration", "eventDate": "2020-01-01T00:00:00Z"},
                      {"eventAction": "expiration", "eventDate": when}]
            return self.answer(200, json.dumps({"objectClassName": "domain", "ldhName": name, "events": events}).encode())
        self.answer(404, json.dumps({"errorCode": 404, "title": "Not Found"}).encode())


def serve_http():
    server = type("S", (Quiet, http.server.HTTPServer), {})(("127.0.0.1", 0), Rdap)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_port


rdap_port = serve_http()


# --- the CNNIC stand-in ------------------------------------------------------------------------
whois_at = []
whois_asked = {}


class Whois(socketserver.StreamRequestHandler):
    def handle(self):
        query = self.rfile.readline().decode().strip()
        with lock:
            whois_at.append(time.monotonic())
            whois_asked[query] = whois_asked.get(query, 0) + 1
            times = whois_asked[query]
        if query == "ratelimited.cn" and times == 1:
            reply = "Queried interval is too short.\r\n"
        elif query in ("agree.com.cn", "ratelimited.cn"):
            reply = f"Domain Name: {query}\r\nRegistrant: x\r\nExpiration Time: 2027-05-01 12:00:00\r\nDNSSEC: unsigned\r\n"
        elif query == "nodate.cn":
            reply = "Domain Name: nodate.cn\r\nDomain Status: ok\r\n"
        else:
            reply = "No matching record.\r\n"
        self.wfile.write(reply.encode())


whois = type("W", (Quiet, socketserver.TCPServer), {})(("127.0.0.1", 0), Whois)
threading.Thread(target=whois.serve_forever, daemon=True).start()


# --- certificates and the TLS sites --------------------------------------------------------------
def openssl(*args):
    subprocess.run(["openssl", *args], cwd=work, check=True, capture_output=True)


def stamp(day):
    return day.strftime("%Y%m%d") + "120000Z"


openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", "ca.key",
        "-out", "ca.pem", "-days", "3650", "-subj", "/O=Sitora Test CA/CN=Sitora Test CA")
with open(os.path.join(work, "ca.cnf"), "w") as f:
    f.write("[ca]\ndefault_ca=test\n[test]\ndatabase=index.txt\nnew_certs_dir=.\nserial=serial\ndefault_md=sha256\n"
            "policy=any\nunique_subject=no\n[any]\ncommonName=supplied\n[site]\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n")
open(os.path.join(work, "index.txt"), "w").close()
with open(os.path.join(work, "serial"), "w") as f:
    f.write("1000\n")


def site(name, not_after, signed=True, not_before=None):
    key, pem = name + ".key", name + ".pem"
    if signed:
        openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
                "-out", name + ".csr", "-subj", "/CN=localhost")
        openssl("ca", "-batch", "-config", "ca.cnf", "-cert", "ca.pem", "-keyfile", "ca.key", "-in", name + ".csr",
                "-out", pem, "-extensions", "site", "-startdate", stamp(not_before or today - datetime.timedelta(days=400)),
                "-enddate", not_after if isinstance(not_after, str) else stamp(not_after))
    else:
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", key,
                "-out", pem, "-days", str((not_after - today).days), "-subj", "/CN=localhost",
                "-addext", "subjectAltName=IP:127.0.0.1")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(work, pem), os.path.join(work, key))
    listener = socket.create_server(("127.0.0.1", 0))

    def accept():
        while True:
            connection, _ = listener.accept()
            try:
                with context.wrap_socket(connection, server_side=True) as tls:
                    tls.recv(1)
            except (OSError, ssl.SSLError):
                pass

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


days = datetime.timedelta
valid = site("valid", today + days(200))
expiring = site("expiring", today + days(10))
expired = site("expired", today - days(3))
self_signed = site("selfsigned", today + days(100), signed=False)
odd = site("odd", "99991231235959Z", not_before=today + days(30))  # not valid yet, runs out in 9999
silent = socket.create_server(("127.0.0.1", 0))  # accepts, never speaks TLS

# --- one register, every case ----------------------------------------------------------------------
bootstrap = os.path.join(work, "dns.json")
with open(bootstrap, "w") as f:
    json.dump({"version": "1.0", "services": [[["com"], [f"http://127.0.0.1:{rdap_port}/"]]]}, f)
rows = [
    (f"https://127.0.0.1:{valid}/", "www.agree.com", "2027-5-1"),
    ("https://127.0.0.1:1/", "renewed.com", "2027-5-1"),
    (f"https://127.0.0.1:{expiring}/a", "earlier.com", "2027-5-1"),
    (f"https://127.0.0.1:{expired}/b", "例子.com", "2027-5-2"),
    (f"https://127.0.0.1:{self_signed}/c", "missing.com", "2027-5-1"),
    (f"https://127.0.0.1:{silent.getsockname()[1]}/d", "noevents.com", "2027-5-1"),
    ("e.example/1", "badjson.com", "2027-5-1"),
    ("e.example/2", "loop.com", "2027-5-1"),
    ("e.example/3", "huge.com", "2027-5-1"),
    ("e.example/4", "slow.com", "2027-5-1"),
    ("e.example/5", "busy.com", "2027-5-1"),
    ("e.example/6", "outside.com", "2027-5-1"),
    ("e.example/7", "shop.agree.com.cn", "2027-5-1"),
    ("e.example/8", "nothere.cn", "2027-5-1"),
    ("e.example/9", "ratelimited.cn", "2027-5-1"),
    ("e.example/10", "nodate.cn", "2027-5-1"),
    ("e.example/11", "unknown.zz", "2027-5-1"),
    (f"https://127.0.0.1:{odd}/", "odd-dates.zz", "2027-5-1"),
    (f"https://{'a' * 167}.com/", "", "2027-5-1"),  # a label no host name can have
]
folder = register("all", rows)
# Every question stays on this machine: .zz goes to the CNNIC stand-in too, never to whois.iana.org.
whois_option = ["--whois", f"cn=127.0.0.1:{whois.server_address[1]}", "--whois", f".zz=127.0.0.1:{whois.server_address[1]}"]
done, seconds = run(folder, "--format", "json", "--bootstrap", bootstrap, *whois_option)
check(done.returncode == 1, f"attention is exit 1: {done.returncode} {done.stderr}")
check(seconds < 40, f"a silent server does not hang the run: {seconds:.1f} s")
print(f"first run: {seconds:.1f} s")
found = {row["registered_domain"] or row["web_address"]: row for row in json.loads(done.stdout or "[]")}
expect = {
    "agree.com": ("日期一致", "证书还有 200 天到期"),
    "renewed.com": ("已续费，登记未更新", "没有应答：无法连接"),
    "earlier.com": ("注册局日期早于登记", "证书还有 10 天到期"),
    "xn--fsqu00a.com": ("日期一致", "证书已过期 3 天"),
    "missing.com": ("注册局查无此域名", "未通过验证：自签名证书（还有 100 天到期）"),
    "noevents.com": ("注册局不公布到期日期", "没有应答："),
    "badjson.com": ("查询失败：应答不是 JSON", "没有应答："),
    "loop.com": ("查询失败：重定向过多", None),
    "huge.com": ("查询失败：应答过大", None),
    "slow.com": ("查询失败：没有应答（超时）", None),
    "busy.com": ("日期一致", None),
    "outside.com": ("查询失败：重定向被拒绝：只接受 https 网址（本机地址除外）", None),
    "agree.com.cn": ("日期一致", None),
    "nothere.cn": ("注册局查无此域名", None),
    "ratelimited.cn": ("日期一致", None),
    "nodate.cn": ("查询失败：应答中没有到期日期", None),
    "unknown.zz": ("注册局查无此域名", None),
    "odd-dates.zz": (None, "未通过验证：证书尚未生效"),
    f"https://{'a' * 167}.com/": ("没有可查询的域名", "网址无效"),
}
for domain, (state, certificate) in expect.items():
    row = found.get(domain)
    if row is None:
        check(False, f"{domain}: no row in {sorted(found)}")
        continue
    if state:
        check(row["domain_state"].startswith(state), f"{domain}: {row['domain_state']!r}, wanted {state!r}")
    if certificate:
        check(row["certificate_state"].startswith(certificate), f"{domain}: {row['certificate_state']!r}")
check(found.get("agree.com", {}).get("registry_date") == "2027-5-1" and
      found.get("agree.com", {}).get("issuer") == "Sitora Test CA", f"agree.com: {found.get('agree.com')}")
check(found.get("agree.com.cn", {}).get("source", "").startswith("WHOIS 127.0.0.1:"), "the WHOIS source is named")
check(found.get("unknown.zz", {}).get("domain_state", "").startswith("注册局查无此域名"), "a --whois server answers for its suffix")
# Gaps are measured where the questions arrive, so a busy machine's scheduling shows in them: the
# bounds leave room for that, and still fail a client that does not pace (gaps near zero).
gaps = [b - a for a, b in zip(whois_at, whois_at[1:])]
check(all(gap >= 1.7 for gap in gaps) and whois_asked.get("ratelimited.cn") == 2,
      f"WHOIS questions two seconds apart, a rate-limited one asked again: {gaps} {whois_asked}")

# The reminder carries on what the check found: the expired certificate and the earlier registry date.
notify_conf = os.path.join(folder, "notify.conf")
with open(notify_conf, "w") as f:
    f.write(f"webhook http://127.0.0.1:{rdap_port}/hook\n")
os.chmod(notify_conf, 0o600)
told = subprocess.run([cli, "due", "--notify", "--folder", folder, "--password-stdin"], input="\n", env=env,
                      capture_output=True, text=True, timeout=60)
check(told.returncode == 0 and hooked and hooked[0]["title"] == "1 个证书已过期，1 个域名的注册局日期早于登记",
      f"the reminder carries the findings: {told.returncode} {told.stderr} {hooked}")

# A second run asks nobody: found dates, failures and not-found answers come from the cache.
before = dict(asked), dict(whois_asked)
again, _ = run(folder, "--format", "json", "--bootstrap", bootstrap, *whois_option)
check((dict(asked), dict(whois_asked)) == before, "the second run answers from the cache")
check(json.loads(again.stdout or "[]") == json.loads(done.stdout or "[]"), "the cached run reports the same")
refreshed, _ = run(folder, "--format", "json", "--bootstrap", bootstrap, *whois_option, "--refresh",
                   "--address", f" HTTPS://127.0.0.1:{valid}/ ")  # found as `show` finds it
check(asked.get("/domain/agree.com") == 2 and refreshed.returncode == 0,
      f"--refresh asks again, all agreeing is exit 0: {asked.get('/domain/agree.com')} {refreshed.returncode} {refreshed.stderr}")
# Forty days on, the certificate not yet valid today is: judged on that day, not on today's clock.
ahead = (today + days(40)).isoformat()
as_of, _ = run(folder, "--format", "json", "--bootstrap", bootstrap, "--as-of", ahead, "--address", f"https://127.0.0.1:{odd}/")
row = (json.loads(as_of.stdout or "[{}]") or [{}])[0]
check(row.get("certificate_state", "").startswith("证书还有"), f"--as-of judges the certificate then: {row}")
quiet, _ = run(folder, "--quiet", "--bootstrap", bootstrap, *whois_option)
check(quiet.returncode == 1 and quiet.stdout == "" and quiet.stderr == "", f"--quiet: {quiet.returncode} {quiet.stdout!r} {quiet.stderr!r}")
refused, _ = run(folder, "--bootstrap", "http://rdap.example.net/dns.json")
check(refused.returncode == 2, "plain HTTP away from this machine is refused")

# --- 300 records, 120 domains, twelve registries ----------------------------------------------------
suffixes = ["com", "net", "org", "info", "biz", "xyz", "top", "site", "online", "club", "shop", "app"]
ports = {suffix: serve_http() for suffix in suffixes}
bulk_bootstrap = {"version": "1.0", "services": [[[s], [f"http://127.0.0.1:{p}/"]] for s, p in ports.items()]}
bulk_rows = []
for r in range(300):
    d = r % 120
    bulk_rows.append((f"http://127.0.0.1:9/site{r}", f"www{r}.bulk{d}.{suffixes[d % 12]}", "2027-5-1"))
bulk = register("bulk", bulk_rows)
asked.clear()
asked_at.clear()
env["XDG_CACHE_HOME"] = os.path.join(work, "cache-bulk")
done, seconds = run(bulk, "--format", "csv", "--bootstrap", f"http://127.0.0.1:{rdap_port}/dns.json")
domain_questions = {path: n for path, n in asked.items() if path.startswith("/domain/")}
check(len(domain_questions) == 120 and set(domain_questions.values()) == {1},
      f"each of 120 domains asked once: {len(domain_questions)} {set(domain_questions.values())}")
check(done.stdout.count("日期一致") == 300, "every bulk record agrees")
for port in ports.values():
    times = sorted(asked_at.get(port, []))
    gaps = [b - a for a, b in zip(times, times[1:])]
    check(gaps and min(gaps) >= 0.8, f"one question a second per registry: port {port} {gaps}")
print(f"bulk run: {seconds:.1f} s")

if failures:
    print(f"{len(failures)} failed; output of the first run:\n{done.stdout}\n{done.stderr}")
    sys.exit(1)
print("all checks passed")
