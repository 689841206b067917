/*
 * Composes the Chinese help text for players who cannot find the server, by appending seven
 * numbered parts to one string in a fixed order. It checks nothing itself: addresses, firewall
 * outcome and port findings arrive in ReachFacts, and the parts that show them have their own
 * wording for when there is nothing to show.
 */
#include "server/reach_help.h"

namespace server {

std::string reach_help_text(const ReachFacts& f) {
    const std::string udp = "UDP 端口 " + f.game_port;
    std::string t = "玩家找不到服务器？请逐项检查：\n\n";

    t += "1. 本机的 IPv4 地址\n";
    // The error is tested before the list, so a failed read is not reported as a PC without a
    // network address.
    if (f.addresses_error) {
        t += "   无法读取本机地址：" + *f.addresses_error + "\n";
    } else if (f.addresses.empty()) {
        t += "   没有找到已连接网络的 IPv4 地址。\n";
    } else {
        for (const auto& a : f.addresses)
            t += "   " + a.address + (a.adapter.empty() ? "" : "（" + a.adapter + "）") + "\n";
    }
    t += "   同一局域网的玩家可直接连接这个地址；外网玩家经路由器的公网地址连接。\n\n";

    t += "2. 路由器端口转发\n";
    t += "   在路由器中把 " + udp + " 转发到本机的上述地址。只需转发游戏端口（UDP）：\n";
    t += "   查询端口不用于本游戏的服务器列表，无需转发；RCON 端口只供本机使用，不要转发。\n\n";

    t += "3. Windows 防火墙\n";
    t += "   点击“放行防火墙”，为服务器程序放行 " + udp + " 的入站连接（RCON 端口不放行）。\n";
    t += "   上次结果：" + (f.firewall ? f.firewall->text : std::string("尚未执行")) + "\n\n";

    t += "4. 游戏内的筛选\n";
    t += "   在游戏的服务器列表中选择非官方服务器，并打开“显示玩家服务器”（Show Player Servers）";
    t += f.server_password ? "；本服务器设有密码，还要打开显示有密码的服务器的筛选，加入时输入服务器密码。\n"
                           : "。\n";
    t += "   按服务器名称“" + f.session_name + "”搜索。\n\n";

    t += "5. 证书\n";
    t += "   服务器经 Amazon 的云服务取得模组信息；系统缺少根证书时日志中会出现 serverUnreachable，"
         "请点击“安装证书”。\n\n";

    t += "6. 启动需要时间\n";
    t += "   服务器启动要几分钟；日志 ShooterGame.log 中出现 “Server has completed startup and is now "
         "advertising for join.” 后玩家才能加入。\n\n";

    t += "7. 启动前的端口检查\n";
    if (f.port_check.empty()) t += "   尚未检查（点击“启动”时检查）\n";
    for (const auto& p : f.port_check) t += "   " + finding_text(p) + "\n";
    return t;
}

}  // namespace server
