// The link table and its scan pass: the layer-2 links by port and service, the
// port devices they need (opened with a port's first link, closed by the pass
// once the last frames of its last link have left, at most 100 ms later; a
// new link meanwhile takes the device over), and Update, which moves frames
// between links and devices.
// Created by the server window with the link settings; user-interface thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Message.h"
#include "PortDevice.h"

class CLinkL2_Tavrix;

class CServer_Tavrix {
public:
    // factory: where the port devices come from (null: the devices of this build).
    CServer_Tavrix(plat::Hwnd hWnd, uint32_t MaxDataLen, uint32_t MaxDataCntLink, uint32_t MaxDataCntIO,
                   uint32_t TimerConnect, uint32_t TimerWriteDelay, uint32_t BaudRate, uint32_t RtsCtsFlow,
                   uint32_t DsrCheck, uint32_t CtsCheck, PortDeviceFactory* factory = nullptr);
    // Shuts down: every client is told DISCONNECT, links and devices are closed.
    ~CServer_Tavrix();
    CServer_Tavrix(const CServer_Tavrix&) = delete;
    CServer_Tavrix& operator=(const CServer_Tavrix&) = delete;

    static constexpr unsigned kTableSize = 21;
    static unsigned GetTableSize() { return kTableSize; }
    // 1 last serial port (9), 2 first USB (10), 3 last USB (19), 4/5 the S0 port (20).
    static unsigned PortRange(int which);
    static PortKind KindOfPort(unsigned port);
    // 1 for port 1..20 and service 1..15, else 0 with a trace.
    static int CheckComService(unsigned uiCom, unsigned uiService);

    int LinkAdd(unsigned uiCom, unsigned uiService, plat::Hwnd hWnd, const char* pszApp, uint32_t lParam, int bConnect,
                const char* pszParam, int32_t iParam);
    // pid: the process that asks (0: not known). A link whose owner is known
    // is closed only for its owner; another program's request is refused.
    int LinkClo(unsigned uiCom, unsigned uiService, uint32_t pid = 0);
    int LinkDel(unsigned uiCom, unsigned uiService);
    // The process that asked for the link (0: none known); kept until the
    // link is deleted. 0 when there is no such link.
    int SetLinkOwner(unsigned uiCom, unsigned uiService, uint32_t pid);
    // Closes, without notification, every link whose program has ended without
    // closing it: the link's owner, or without one the owner of its
    // notification window. The pass then ends it on the line. Returns how many.
    int LinkCloseGone();
    CLinkL2_Tavrix* GetLink(unsigned uiCom, unsigned uiService);
    unsigned GetLinkCount() const { return m_uiLinkCount; }

    // One scan pass; 1 busy (a link is not idle or a port has a device), 0 idle.
    int Update();
    // 1 when the last pass moved a frame or ended a link: another pass may
    // find more to do at once.
    int PassMoved() const { return m_bMoved; }
    // Names every descriptor whose readiness means work for the next pass.
    void WaitSet(const std::function<void(int fd, bool writable)>& watch);
    // Milliseconds until a pass is due without any descriptor being ready (a
    // port that closes once its output has gone); -1 when none is.
    int NextPassDueMs() const;
    // 1 while the port's device waits to close (no link uses it any more).
    int DeviceClosing(unsigned port) const { return port < kTableSize && m_bClosing[port] ? 1 : 0; }
    // How a device without a descriptor (USB) asks for a pass, from any
    // thread; given to the devices opened from now on.
    void SetWake(std::function<void()> wake) { m_Wake = std::move(wake); }

    int DevicePresent(unsigned port) const;
    int DeviceTxSpace(unsigned port);
    unsigned DeviceWrite(unsigned port, const uint8_t* frame, unsigned len);
    unsigned DeviceRead(unsigned port, uint8_t* buffer, unsigned size);

private:
    // Builds and opens the port's device when it has none; 1 when it has one.
    int DeviceEnsure(unsigned uiCom, const char* pszParam, int32_t iParam);
    // Ends every link of a port whose device has gone (DISCONNECT to those
    // not yet closing) and with the last of them the device.
    void PortGone(unsigned uiCom);
    // Deletes the pair's link when it has ended (sending its disconnect frame
    // first); false when it is still in use.
    bool LinkEndedMakeRoom(unsigned uiCom, unsigned uiService);
    // Once no link uses the port's device: closes it at once when it has gone,
    // else leaves it to DeviceCloseDue.
    void DeviceCloseUnused(unsigned uiCom);
    // Closes the waiting devices whose output has gone or whose delay is over;
    // 1 when one was closed.
    int DeviceCloseDue();
    void DeviceClose(unsigned uiCom);

    unsigned m_uiLinkCount = 0;
    plat::Hwnd m_hWnd = 0;
    uint32_t m_uiMaxDataLen;
    uint32_t m_uiScanSize;
    uint32_t m_uiMaxDataCntLink;
    uint32_t m_uiMaxDataCntIO;
    uint32_t m_uiTimerConnect;
    uint32_t m_uiTimerWriteDelay;
    uint32_t m_uiBaudRate;
    uint32_t m_uiRtsCtsFlow;
    uint32_t m_uiDsrCheck;
    uint32_t m_uiCtsCheck;
    std::unique_ptr<uint8_t[]> m_pScanBuf;
    PortDeviceFactory* m_pFactory;
    std::unique_ptr<PortDevice> m_pDevice[kTableSize];  // by port; index 0 never holds one
    bool m_bClosing[kTableSize] = {};
    std::chrono::steady_clock::time_point m_CloseBy[kTableSize];
    std::string m_szS0Param;  // the call the S0 device dialled
    int32_t m_iS0Param = 0;
    std::unique_ptr<CLinkL2_Tavrix> m_pLink[kTableSize][kTableSize];
    uint32_t m_uiOwnerPid[kTableSize][kTableSize] = {};
    std::function<void()> m_Wake;
    int m_bMoved = 0;
};
