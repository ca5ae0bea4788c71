// The serial-settings page: port, baud rate, data bits, flow control, parity, stop bits.

#include <cstdlib>

#include "platform/Collections.h"
#include "tavrel/OptionPages.h"
#include "tavrel/SerialPort.h"
#include "tavrel/SerialPortConfig.h"

IMPLEMENT_DYNAMIC(PPage_SerialPort, CWJPropertyPage)

namespace {

constexpr UINT kTemplate = 4004;
constexpr int kPortBox = 1006;
constexpr int kBaudBox = 1007;
// The first button of each radio group; the groups hold 4, 3, 5 and 3 buttons.
constexpr int kDataBits = 1008;
constexpr int kFlowControl = 1012;
constexpr int kParity = 1017;
constexpr int kStopBits = 1025;
constexpr int kHighestListedPort = 99;

CString PortText(int port) {
    CString text;
    text.Format("COM%02d", port);
    return text;
}

// A choice of a group whose buttons are all clear (the configuration held a value no
// button stands for) keeps what the configuration had.
int Chosen(int choice, int offset, int kept) {
    return choice < 0 ? kept : choice + offset;
}

} // namespace

BEGIN_MESSAGE_MAP(PPage_SerialPort, CWJPropertyPage)
ON_CONTROL(CBN_SELCHANGE, kPortBox, &PPage_SerialPort::OnChange)
ON_CONTROL(CBN_SELCHANGE, kBaudBox, &PPage_SerialPort::OnChange)
ON_CONTROL_RANGE(BN_CLICKED, kDataBits, kDataBits + 3, &PPage_SerialPort::OnRadio)
ON_CONTROL_RANGE(BN_CLICKED, kFlowControl, kFlowControl + 2, &PPage_SerialPort::OnRadio)
ON_CONTROL_RANGE(BN_CLICKED, kParity, kParity + 4, &PPage_SerialPort::OnRadio)
ON_CONTROL_RANGE(BN_CLICKED, kStopBits, kStopBits + 2, &PPage_SerialPort::OnRadio)
END_MESSAGE_MAP()

PPage_SerialPort::PPage_SerialPort(CSerialPortConfig* config, UINT captionId, BOOL allPorts)
    : CWJPropertyPage(kTemplate, captionId), m_pConfig(config), m_allPorts(allPorts) {}

PPage_SerialPort::~PPage_SerialPort() = default;

void PPage_SerialPort::DoDataExchange(CDataExchange* pDX) {
    CWJPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, kPortBox, m_portBox);
    DDX_Control(pDX, kBaudBox, m_baudBox);
    DDX_Radio(pDX, kDataBits, m_dataBits);
    DDX_Radio(pDX, kFlowControl, m_flowControl);
    DDX_Radio(pDX, kParity, m_parity);
    DDX_Radio(pDX, kStopBits, m_stopBits);
    DDX_CBString(pDX, kPortBox, m_port);
    if (pDX->m_bSaveAndValidate) {
        DDX_CBString(pDX, kBaudBox, m_baud);
    } else {
        // The rate itself, not the first listed rate that begins with its digits.
        pDX->PrepareCtrl(kBaudBox);
        int at = m_baudBox.FindStringExact(-1, m_baud);
        m_baudBox.SetCurSel(at);
        if (at < 0)
            m_baudBox.SetWindowText(m_baud);
    }
}

void PPage_SerialPort::LoadInitialData() {
    m_portBox.ResetContent();
    if (m_allPorts) {
        for (int port = 1; port <= kHighestListedPort; ++port)
            m_portBox.AddString(PortText(port));
    } else {
        CArray<int, int> ports;
        CSerialPort::GetPortList(ports);
        for (INT_PTR i = 0; i < ports.GetSize(); ++i)
            m_portBox.AddString(PortText(ports[i]));
    }
    m_dataBits = m_pConfig->GetDataBits() - 5;
    m_flowControl = m_pConfig->GetFlowControl();
    m_parity = m_pConfig->GetParity();
    m_stopBits = m_pConfig->GetStopBits();
    m_port = PortText(m_pConfig->GetPortNumber());
    m_baud.Format("%d", m_pConfig->GetBaudRate());
}

BOOL PPage_SerialPort::CommitData() {
    // "COMnn": the number behind the first three characters; an empty selection gives 0.
    const char* port = m_port;
    int portNumber = m_port.GetLength() > 3 ? std::atoi(port + 3) : 0;
    m_pConfig->SetData(portNumber, std::atoi(m_baud), Chosen(m_parity, 0, m_pConfig->GetParity()),
                       Chosen(m_dataBits, 5, m_pConfig->GetDataBits()),
                       Chosen(m_stopBits, 0, m_pConfig->GetStopBits()),
                       Chosen(m_flowControl, 0, m_pConfig->GetFlowControl()));
    return TRUE;
}

void PPage_SerialPort::OnChange() {
    UpdateData(TRUE);
    SetControlStates();
    SetModified(TRUE);
}

void PPage_SerialPort::OnRadio(UINT) {
    OnChange();
}
