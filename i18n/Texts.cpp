#include "Texts.h"

#include <iterator>

namespace {

// One row of the table. `name` serves the compile-time order check only; TextOf finds the row by
// position and does not read it.
struct TextEntry {
    Text name;
    const char* chinese;
    const char* english;
};

// In the order of the Text enum.
constexpr TextEntry kTexts[] = {
    {Text::DefaultTitle, "矩阵控制软件", "LCD Wall Control"},
    {Text::NotConnected, "端口没连上！", "端口没连上！"},
    {Text::NotSent, "命令未发出：串口不接收数据！", "Command not sent: the port takes no data!"},
    {Text::CommandEcho, "CMD: ", "CMD: "},
    {Text::PortHeldByPanel, "%1：本程序已打开", "%1: held by this panel"},
    {Text::PortClosed, "%1：已关闭", "%1: closed"},
    {Text::PortCannotBeOpened, "%1：无法打开，%2", "%1: cannot be opened, %2"},
    {Text::PortLost, "%1：%2", "%1: %2"},
    {Text::FailureNoSuchDevice, "设备不存在", "no such device"},
    {Text::FailureBusy, "被其他程序占用", "another program holds it"},
    {Text::FailureHeldBy, "被 %1（进程号 %2）占用", "held by %1 (pid %2)"},
    {Text::FailureHeldByProcess, "被进程 %1 占用", "held by process %1"},
    {Text::FailureNoPermission, "没有权限", "no permission"},
    {Text::FailureNotSerial, "不是串口设备", "not a serial line"},
    {Text::FailureGone, "设备已被拔出", "the device was removed"},
    {Text::FailureConnectionLost, "连接已断开", "the connection was lost"},
    {Text::FailureStalled, "串口不接收数据", "the line takes no data"},
    {Text::FailureSystemError, "系统错误 %1", "system error %1"},
    {Text::FailureRefused, "服务器拒绝连接", "the server refused the connection"},
    {Text::FailureNoAnswer, "服务器没有应答", "the server does not answer"},
    {Text::FailureUnknownHost, "未知主机", "unknown host"},
    {Text::FailureNameServerSilent, "域名服务器没有应答", "the name server does not answer"},
    {Text::FailureHostUnreachable, "无法到达主机", "the host cannot be reached"},
    {Text::FailureSettingsRefused, "服务器不接受串口参数", "the server does not accept the line settings"},
    {Text::FailureServerBusy, "服务器已在为其他客户端服务", "the server already serves another client"},
    {Text::NetworkPortLeftOut, "%1 中的 %2：已忽略，", "%1, %2: left out, "},
    {Text::NetworkPortBadName, "不是 COM 名称", "not a COM name"},
    {Text::NetworkPortNumberOutside, "COM 编号不在 1–256 之内", "COM number outside 1–256"},
    {Text::NetworkPortRepeated, "该 COM 编号已在前面出现", "that COM number was named before"},
    {Text::NetworkPortNoAddress, "没有地址", "no address"},
    {Text::NetworkPortUnknownScheme, "未知的协议（应为 tcp:// 或 rfc2217://）",
     "unknown scheme (tcp:// or rfc2217://)"},
    {Text::NetworkPortNoPort, "没有端口号", "no port number"},
    {Text::NetworkPortBadPort, "端口号无效（1–65535）", "bad port number (1–65535)"},
    {Text::NetworkPortBadHost, "主机名或 IP 地址无效", "not a host name or IP address"},
    {Text::CannotWriteFile, "Unable to write to %1", "Unable to write to %1"},
    {Text::CannotOpenFile, "Cannot open file %1", "Cannot open file %1"},
    {Text::JpegError, "JPEG error #%1", "JPEG error #%1"},
    {Text::RoutingRecordUnreadable, "路由记录 %1 无法读取（%2），从空记录开始",
     "The routing record %1 cannot be read (%2); it starts empty"},
    {Text::RoutingRecordUnwritable, "路由记录 %1 无法写入", "The routing record %1 cannot be written"},
    {Text::ControlListening, "控制服务器在 %1 监听", "Control server listening on %1"},
    {Text::ControlNotStarted, "控制服务器未启动：%1", "Control server not started: %1"},
    {Text::ControlBadListen, "Listen=%1 不是 [地址:]端口（地址须为数字 IP）",
     "Listen=%1 is not [HOST:]PORT with a numeric address"},
    {Text::ControlNeedsAllow, "%1 不是本机回环地址，且 Allow= 未列出任何客户端",
     "%1 is not a loopback address, and Allow= lists no clients"},
    {Text::ControlBadAllow, "Allow= 中的 %1 不是地址或网段", "Allow= entry %1 is not an address or network"},
    {Text::ControlCannotListen, "无法在 %1 监听（系统错误 %2）", "cannot listen on %1 (system error %2)"},
    {Text::ControlClientCommand, "客户端 %1：%2", "Client %1: %2"},
    {Text::ControlReconnecting, "重新打开 %1", "Opening %1 again"},
    {Text::VideohubListening, "Videohub 路由服务在 %1 监听", "Videohub router listening on %1"},
    {Text::VideohubNotStarted, "Videohub 路由服务未启动：%1", "Videohub router not started: %1"},
    {Text::LabelsLeftOut, "名称文件 %1：%2，已忽略", "Names file %1: %2; left out"},
    {Text::LabelsUnwritable, "名称文件 %1 无法写入", "The names file %1 cannot be written"},
    {Text::LogMenuCopy, "复制(&C)", "&Copy"},
    {Text::LogMenuSelectAll, "全选(&A)", "Select &All"},
    {Text::LogFileUnwritable, "日志文件 %1 无法写入，日志暂时只显示在窗口中",
     "The log file %1 cannot be written; the log is kept in the window only until it can"},
    {Text::LogFileWrittenAgain, "日志文件 %1 恢复写入", "The log file %1 is written again"},
    {Text::LogFileLinesLeftOut, "此处缺少 %1 行日志：写入文件跟不上",
     "%1 lines of the log are missing here: the file could not keep up"},
    {Text::KeptPortOpened, "%1 已打开", "%1 is open"},
    {Text::KeptPortCannotOpen, "%1 无法打开，%2；稍后重试", "%1 cannot be opened, %2; it is tried again"},
    {Text::KeptPortLost, "%1 已断开，%2；正在重试", "%1 was lost, %2; it is tried again"},
    {Text::PortSettingBad, "[Port] Port=%1 不是 COM 端口（COM1–COM256）",
     "[Port] Port=%1 names no COM port (COM1–COM256)"},
    {Text::NoPortSetting, "lcdwall.ini 的 [Port] Port= 未指定端口：客户端的命令将得到“未连接”",
     "lcdwall.ini names no port ([Port] Port=): clients' commands get \"not connected\""},
    {Text::Reloaded, "已重新读取设置", "The settings were read again"},
    {Text::ReloadRefused, "%1 未采用，沿用原有设置：%2", "%1 not taken, the settings before are kept: %2"},
    {Text::ClientRefusedMalformed, "客户端 %1：%2 被拒绝，有一行无法理解或超出范围",
     "Client %1: %2 refused, a line is not understood or out of range"},
    {Text::ClientRefusedUnknown, "客户端 %1：%2 被拒绝，本程序没有此项",
     "Client %1: %2 refused, the panel has none"},
    {Text::ClientRefusedBusy, "客户端 %1：%2 被拒绝，等待的请求过多",
     "Client %1: %2 refused, too many requests wait"},
    {Text::ClientRefusedLockedOut, "客户端 %1：%2 被拒绝，该锁属于另一地址",
     "Client %1: %2 refused, another address holds the lock"},
    {Text::CommandLocked, "输出 %1 已被 %2 锁定：命令未发送",
     "Output %1 is locked by %2: the command is not sent"},
    {Text::RouterFileLeftOut, "路由器文件 %1：%2，已忽略", "Router file %1: %2; left out"},
    {Text::RouterFileUnwritable, "路由器文件 %1 无法写入", "The router file %1 cannot be written"},
    {Text::Announced, "已在网络上公布 %1：“%2”（DNS-SD）", "Announced on the network as %1 \"%2\" (DNS-SD)"},
    {Text::AnnounceNameTaken, "网络上已有名为“%1”的服务，改用“%2”（DNS-SD）",
     "The name \"%1\" is taken on the network; \"%2\" is tried (DNS-SD)"},
    {Text::AnnounceFailed, "%1 未在网络上公布：%2（DNS-SD）",
     "%1 is not announced on the network: %2 (DNS-SD)"},
    {Text::AnnounceNoService, "Avahi 守护进程未运行：网络上不公布任何服务，直到它运行（DNS-SD）；监听照常",
     "No Avahi daemon runs: nothing is announced on the network until one does (DNS-SD); the listeners serve "
     "as before"},
    {Text::AnnounceNoSystemCalls,
     "此 Windows 没有 DNS-SD 功能（Windows 10 1809 起才有）：网络上不公布任何服务；监听照常",
     "This Windows has no DNS-SD calls (Windows 10 1809 and later have them): nothing is announced on the "
     "network; the listeners serve as before"},
    {Text::WebListening, "网页控制在 %1 监听：http://%1/", "Web page listening on %1: http://%1/"},
    {Text::WebNotStarted, "网页控制未启动：%1", "Web page not started: %1"},
    {Text::WebBadPassword, "%1 不是密码散列（用 lcdwall-gateway --hash-password 生成）",
     "%1 holds no password hash (lcdwall-gateway --hash-password makes one)"},
    {Text::ClientRefusedNotAllowed, "客户端 %1：%2 被拒绝，该角色无此权限",
     "Client %1: %2 refused, the role may not"},
    {Text::ClientRefusedWrongPassword, "客户端 %1：%2 被拒绝，密码错误",
     "Client %1: %2 refused, a wrong password"},
    {Text::ScheduleCommand, "计划“%1”：%2", "Schedule '%1': %2"},
    {Text::ScheduleSent, "计划“%1”：已发送", "Schedule '%1': sent"},
    {Text::ScheduleNotConnected, "计划“%1”：未发送，端口没连上",
     "Schedule '%1': not sent, the port is not connected"},
    {Text::ScheduleNotSent, "计划“%1”：未发送，线路未接收",
     "Schedule '%1': not sent, the line did not take it"},
    {Text::ScheduleLocked, "计划“%1”：因锁定被拒绝，未发送任何命令",
     "Schedule '%1': refused by a lock, nothing sent"},
    {Text::ScheduleLate, "计划“%1”：%2 的运行已晚，仍在补运行时间（CatchUp）内，现在运行",
     "Schedule '%1': the run of %2 is late but within its CatchUp, and runs now"},
    {Text::ScheduleMissed, "计划“%1”：错过了 %2 的运行，已超过补运行时间（CatchUp）",
     "Schedule '%1': the run of %2 was missed, later than its CatchUp"},
    {Text::ScheduleMissedStopped, "计划“%1”：错过了 %2 的运行，当时网关未运行",
     "Schedule '%1': the run of %2 was missed while the gateway was not running"},
    {Text::ScheduleMissedEarlier, "计划“%1”：此前还错过了 %2 次运行",
     "Schedule '%1': %2 runs before it were missed too"},
    {Text::ScheduleRead, "计划：%1 个条目，%2 个组切换", "Schedule: %1 entries, %2 salvos"},
    {Text::ScheduleEntryLeftOut, "计划文件中的条目“%1”已忽略：%2", "Schedule entry '%1' left out: %2"},
    {Text::ScheduleSalvoLeftOut, "计划文件中的组切换“%1”已忽略：%2", "Schedule salvo '%1' left out: %2"},
    {Text::ScheduleLineLeftOut, "计划文件第 %1 行已忽略：%2 不在任何条目中或不是 键=值",
     "Schedule line %1 left out: %2 is in no entry or not KEY=VALUE"},
    {Text::ScheduleBadName, "“%1”不能作为名称（1–64 字节，不含 = [ ] ; \" 和控制字符，不以 Salvo 开头）",
     "\"%1\" cannot be a name (1–64 bytes, no = [ ] ; \" or control characters, not starting with Salvo)"},
    {Text::ScheduleSameName, "与前面的“%1”同名", "the same name as \"%1\" before it"},
    {Text::ScheduleTooMany, "超过 %1 个", "more than %1 of them"},
    {Text::ScheduleUnknownKey, "没有 %1= 这个键", "it has no key %1="},
    {Text::ScheduleUnknownDay, "Days=%1 不是星期（如 Mon-Fri、Sat,Sun、daily）",
     "Days=%1 names no days (such as Mon-Fri, Sat,Sun, daily)"},
    {Text::ScheduleBadTime, "Time=%1 不是时刻（hh:mm 或 hh:mm:ss）",
     "Time=%1 is no time of day (hh:mm or hh:mm:ss)"},
    {Text::ScheduleUnknownAction, "Action=%1 不是 ROUTE、RECALL、SAVE 或 SALVO 命令",
     "Action=%1 is not ROUTE, RECALL, SAVE or SALVO"},
    {Text::ScheduleUnknownSalvo, "没有名为“%1”的组切换", "there is no salvo \"%1\""},
    {Text::ScheduleBadCatchUp, "CatchUp=%1 不是 0–10080 的分钟数",
     "CatchUp=%1 is no number of minutes (0–10080)"},
    {Text::ScheduleBadPaused, "Paused=%1 不是 yes 或 no", "Paused=%1 is not yes or no"},
    {Text::ScheduleBadComment, "说明超过 200 字节或含控制字符",
     "the comment is longer than 200 bytes or holds control characters"},
    {Text::ScheduleBadRoutes, "Routes=%1 不是“输入>输出”的列表（1–32，每个输出一次）",
     "Routes=%1 is no list of input>output (1–32, each output once)"},
    {Text::ScheduleTooLarge, "计划文件 %1 超过 64 KiB，未读取",
     "The schedule %1 is larger than 64 KiB and was not read"},
    {Text::ScheduleUnreadable, "计划文件 %1 无法读取", "The schedule %1 cannot be read"},
    {Text::ScheduleUnwritable, "计划文件 %1 无法写入，计划未修改",
     "The schedule %1 cannot be written; nothing changed"},
    {Text::ScheduleRunsUnwritable, "计划运行记录 %1 无法写入",
     "The schedule's runs file %1 cannot be written"},
    {Text::ScheduleChangedBy, "客户端 %1：修改了计划，现有 %2 个条目",
     "Client %1: the schedule changed, %2 entries now"},
    {Text::ScheduleReloadedBy, "客户端 %1：重新读取计划", "Client %1: the schedule read again"},
    {Text::ClientUnknownSalvo, "客户端 %1：SALVO %2 被拒绝，没有此组切换",
     "Client %1: SALVO %2 refused, there is no such salvo"},
};

constexpr bool InEnumOrder() {
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        if (static_cast<size_t>(kTexts[i].name) != i) return false;
    }
    return static_cast<size_t>(Text::ClientUnknownSalvo) + 1 == std::size(kTexts);
}
static_assert(InEnumOrder(), "kTexts must list every Text once, in the enum's order");

}  // namespace

// Goes through the pattern once and appends to a new string, so a "%1" inside `first` or `second`
// is not replaced in turn. That lets the result of one call, such as the reason for a failure, be
// an argument of another.
std::string TextOf(Text name, uint8_t languageIndex, const std::string& first, const std::string& second) {
    // There is no range check: `name` must be a declared enum value, for which the check above
    // guarantees a row.
    const TextEntry& entry = kTexts[static_cast<size_t>(name)];
    const std::string pattern = languageIndex == 0 ? entry.chinese : entry.english;
    std::string text;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // PortLost in English, "%1: %2", with "COM3" and "the connection was lost" gives "COM3:
        // the connection was lost". A '%' at the end or before another character is copied as it
        // is, and a placeholder may appear in any order, more than once or not at all.
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
            text += pattern[i + 1] == '1' ? first : second;
            // Skips the digit; the loop's own step skips the '%'.
            ++i;
        } else {
            text += pattern[i];
        }
    }
    return text;
}
