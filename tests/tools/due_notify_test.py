#!/usr/bin/env python3
"""due --notify at a private session bus and local chat robots.

A stand-in notification service (python3-dbusmock) records what the desktop is sent; stand-in
robots and SMTP servers on 127.0.0.1 check each service's body and signature as the real ones do.
Checked: the summary with the overdue first, the desktop entry, each channel told the whole list
the first time that day whatever the desktop was told, one notification replaced in place,
nothing told twice on one day, a renewed date told again, a robot, mail server or silent robot
reported with its line while the others get theirs, and a notify.conf others can read refused. Exit 77 (skipped) without dbus-daemon or
python3-dbusmock."""
import base64, email, email.policy, hashlib, hmac, http.server, json, os, shutil, socketserver, subprocess, sys, tempfile
import threading, time, urllib.parse

cli = sys.argv[1]
if not shutil.which("dbus-daemon"):
    print("dbus-daemon is not installed: skipped"); sys.exit(77)
try:
    import dbus, dbusmock  # noqa: F401
except ImportError:
    print("python3-dbusmock is not installed: skipped"); sys.exit(77)

work = tempfile.mkdtemp()
folder = os.path.join(work, "Sitora")
os.makedirs(folder)
env = dict(os.environ, XDG_STATE_HOME=os.path.join(work, "state"), XDG_RUNTIME_DIR=os.path.join(work, "run"),
           LANG="zh_CN.UTF-8", LC_ALL="zh_CN.UTF-8", LANGUAGE="")  # the reasons below are read in Chinese
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
env.pop("DBUS_SESSION_BUS_ADDRESS", None)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def run(*args, stdin=""):
    return subprocess.run([cli, *args, "--folder", folder, "--password-stdin"], input=stdin, env=env,
                          capture_output=True, text=True, timeout=120)


subprocess.run([cli, "newdb", os.path.join(folder, "db.mdb")], check=True, env=env, capture_output=True)
for carrier in ("key.exe", "sk.exe"):
    open(os.path.join(folder, carrier), "w").close()
with open(os.path.join(work, "list.csv"), "w", encoding="utf-8") as f:
    f.write("web_id,web_address,web_time,web_endtime,web_domaintime,web_enddomaintime\n")
    f.write("100001,overdue.example,2025-1-1,2027-1-1,2025-1-1,2027-3-1\n")
    f.write("100002,soon.example,2025-1-1,2027-3-1,2025-1-1,2027-3-1\n")
imported = run("import", os.path.join(work, "list.csv"))
check(imported.returncode == 0, "import: " + imported.stderr)

nowhere = run("due", "--notify", "--as-of", "2027-2-26")
check(nowhere.returncode == 2 and "提醒没有送达" in nowhere.stderr, "told nowhere is a failure: " + nowhere.stderr)

# --- the stand-in robots ---------------------------------------------------------------------
received = []


class Robot(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_POST(self):
        body = json.loads(self.rfile.read(int(self.headers["Content-Length"])))
        url = urllib.parse.urlparse(self.path)
        query = urllib.parse.parse_qs(url.query)
        received.append((url.path, body, query))
        if url.path == "/hang":
            time.sleep(15)
        answer = {"errcode": 0, "errmsg": "ok"}
        if url.path == "/dingtalk":  # https://open.dingtalk.com robot signature
            stamp = query["timestamp"][0]
            expected = base64.b64encode(hmac.new(b"SECdt", f"{stamp}\nSECdt".encode(), hashlib.sha256).digest())
            if query["sign"][0].encode() != expected or body["msgtype"] != "text":
                answer = {"errcode": 310000, "errmsg": "sign not match"}
        elif url.path == "/feishu":  # Feishu: HMAC keyed by "timestamp\nsecret" over nothing
            key = f"{body['timestamp']}\nSECfs".encode()
            expected = base64.b64encode(hmac.new(key, b"", hashlib.sha256).digest()).decode()
            answer = {"code": 0 if body.get("sign") == expected and body["msg_type"] == "text" else 19021, "msg": "x"}
        elif url.path == "/refuse":
            answer = {"errcode": 93000, "errmsg": "invalid webhook url"}
        data = json.dumps(answer).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Robot)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}"

# --- a stand-in mail server: plain SMTP on 127.0.0.1, one that takes and one that refuses ----
mails = []


class Smtp(socketserver.StreamRequestHandler):
    def handle(self):
        def say(text):
            self.wfile.write((text + "\r\n").encode())
        say("220 stand-in ESMTP")
        sender, recipients = None, []
        for raw in self.rfile:
            command = raw.decode("ascii", "replace").strip()
            verb = command[:4].upper()
            if verb in ("EHLO", "HELO"):
                say("250-stand-in\r\n250 8BITMIME")
            elif verb == "MAIL" and self.server.refuse:
                say("550 5.7.1 sender refused")
            elif verb == "MAIL":
                sender = command
                say("250 OK")
            elif verb == "RCPT":
                recipients.append(command)
                say("250 OK")
            elif verb == "DATA":
                say("354 go ahead")
                data = b""
                for line in self.rfile:
                    if line == b".\r\n":
                        break
                    data += line[1:] if line.startswith(b"..") else line
                mails.append((sender, recipients, data))
                say("250 queued")
            elif verb == "QUIT":
                say("221 bye")
                return
            else:
                say("250 OK")


def smtp_server(refuse):
    smtp = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Smtp)
    smtp.daemon_threads, smtp.refuse = True, refuse
    threading.Thread(target=smtp.serve_forever, daemon=True).start()
    return smtp


mail_ok, mail_refusing = smtp_server(False), smtp_server(True)
conf = os.path.join(folder, "notify.conf")
with open(conf, "w") as f:
    f.write(f"# the team\ndingtalk {base}/dingtalk?access_token=t SECdt\nwecom {base}/wecom\n"
            f"feishu {base}/feishu SECfs\nwebhook {base}/hook\nwecom {base}/refuse\n"
            f"email smtp://127.0.0.1:{mail_ok.server_address[1]} sitora@example.com ops@example.com boss@example.com\n"
            f"email smtp://ops:pa55word@127.0.0.1:{mail_refusing.server_address[1]} sitora@example.com ops@example.com\n")
os.chmod(conf, 0o644)
refused = run("due", "--notify", "--as-of", "2027-2-26")
check(refused.returncode == 2 and "chmod 600" in refused.stderr and not received,
      "a notify.conf others can read is refused: " + refused.stderr)
os.rename(conf, conf + ".team")
os.chmod(conf + ".team", 0o600)

# --- a private session bus with a stand-in notification service -----------------------------
bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                     capture_output=True, text=True, check=True).stdout.split()
env["DBUS_SESSION_BUS_ADDRESS"], bus_pid = bus[0], int(bus[1])
os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
mock = subprocess.Popen([sys.executable, "-m", "dbusmock", "--template", "notification_daemon", "-l",
                         os.path.join(work, "notify.log")], env=env, stdout=subprocess.DEVNULL)
summary = "1 个空间已过期，1 个空间、2 个域名将在 3 天内到期"
try:
    session = dbus.SessionBus()
    for _ in range(100):
        if session.name_has_owner("org.freedesktop.Notifications"):
            break
        time.sleep(0.1)
    notifier = session.get_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications")
    calls = lambda: [c for c in notifier.GetCalls(dbus_interface="org.freedesktop.DBus.Mock") if c[1] == "Notify"]

    # The desktop is told first, as the window's reminder at the login would.
    first = run("due", "--notify", "--as-of", "2027-2-26")
    check(first.returncode == 1 and first.stdout == "" and first.stderr == "", f"the desktop alone: {first}")
    sent = calls()
    check(len(sent) == 1, f"one desktop notification: {sent}")
    args = sent[0][2]
    check(str(args[3]) == summary, "summary: " + str(args[3]))
    check(str(args[4]).startswith("overdue.example 空间 2027-1-1 已过期 56 天\n"), "overdue first: " + str(args[4]))
    check(int(args[6]["urgency"]) == 2 and str(args[6]["desktop-entry"]) == "org.sitora.Sitora" and not args[5],
          f"critical, under the installed desktop entry, with no action nobody answers: {args[5]} {args[6]}")

    # The team's chats and mailboxes, added the same day, each get the whole list, overdue first.
    os.rename(conf + ".team", conf)
    team = run("due", "--notify", "--as-of", "2027-2-26")
    check(team.returncode == 2 and team.stdout == "", f"exit 2 for the refusing robot and mail server: {team}")
    lines = team.stderr.splitlines()
    check(len(lines) == 2 and "notify.conf 第 6 行（wecom）" in lines[0] and "notify.conf 第 8 行（email）" in lines[1]
          and "550" in lines[1] and "pa55word" not in team.stderr,
          "only the refusing robot and mail server are reported, with their lines, no password: " + team.stderr)
    check(len(calls()) == 1, "the desktop is not told twice")
    paths = sorted(p for p, _, _ in received)
    check(paths == ["/dingtalk", "/feishu", "/hook", "/refuse", "/wecom"], f"every robot asked once: {paths}")
    wecom = next(b for p, b, _ in received if p == "/wecom")
    check(wecom["text"]["content"].startswith(f"Sitora：{summary}\noverdue.example 空间"), f"wecom body: {wecom}")
    hook = next(b for p, b, _ in received if p == "/hook")
    check(hook["title"] == summary and hook["overdue"] is True, f"webhook body: {hook}")
    check(len(mails) == 1, f"one mail delivered: {mails}")
    if mails:
        sender, recipients, data = mails[0]
        mail = email.message_from_bytes(data, policy=email.policy.default)
        check(sender == "MAIL FROM:<sitora@example.com>" and len(recipients) == 2, f"envelope: {sender} {recipients}")
        check(mail["Subject"] == "Sitora：" + summary and mail["Date"] and mail["Message-ID"]
              and mail["To"] == "ops@example.com, boss@example.com", f"headers: {dict(mail.items())}")
        check(mail.get_content_charset() == "utf-8" and "overdue.example 空间 2027-1-1 已过期 56 天" in mail.get_content(),
              "body: " + mail.get_content())

    # What did not arrive is told again at the next run; nothing else is.
    received.clear()
    again = run("due", "--notify", "--as-of", "2027-2-26")
    check(again.returncode == 2 and len(calls()) == 1 and [p for p, _, _ in received] == ["/refuse"] and len(mails) == 1,
          f"only the channels not reached are told again: {received} {again.stderr}")

    # The next day everything is told again, in the same notification.
    with open(conf, "w") as f:
        f.write(f"webhook {base}/hook\n")
    next_day = run("due", "--notify", "--as-of", "2027-2-27")
    check(len(calls()) == 2 and int(calls()[1][2][1]) == int(sent[0][2][1] or 1), "the notification is replaced in place")

    # A renewed date is a new item, told the same day.
    with open(os.path.join(work, "renew.csv"), "w", encoding="utf-8") as f:
        f.write("web_id,web_address,web_time,web_endtime,web_domaintime,web_enddomaintime\n")
        f.write("100003,renewed.example,2025-1-1,2027-2-28,2025-1-1,2028-3-1\n")
    run("import", os.path.join(work, "renew.csv"))
    received.clear()
    run("due", "--notify", "--as-of", "2027-2-27")
    check(str(calls()[-1][2][3]) == "1 个空间将在 1 天内到期" and len(calls()) == 3 and len(received) == 1,
          "only the new item is told")

    # A robot that never answers is given up after its timeout; the others still get theirs.
    with open(conf, "w") as f:
        f.write(f"webhook {base}/hang\nwecom {base}/wecom\n")
    received.clear()
    started = time.monotonic()
    hung = run("due", "--notify", "--as-of", "2027-2-28")
    took = time.monotonic() - started
    check(hung.returncode == 2 and "第 1 行（webhook）：没有应答" in hung.stderr and 9 < took < 14,
          f"a silent robot times out in 10 s ({took:.1f} s): {hung.stderr}")
    check("/wecom" in [p for p, _, _ in received], "the robot after a silent one still gets its message")
finally:
    mock.terminate()
    os.kill(bus_pid, 15)
    server.shutdown()
    mail_ok.shutdown()
    mail_refusing.shutdown()
    shutil.rmtree(work, ignore_errors=True)

print("due --notify:", "FAILED" if failures else "all checks passed")
sys.exit(1 if failures else 0)
