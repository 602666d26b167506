/*
 * Builds a modal dialog out of Qt widgets from a resource template and runs it. DoModal registers
 * the dialog and its controls with the window backend, sends WM_INITDIALOG and then runs Qt's
 * event loop. Clicks and selection changes come back to the dialog as WM_COMMAND, and OnOK or
 * OnCancel leads to EndDialog, which stores the result and stops the loop. DoModal then destroys
 * the window, so values must be taken from the controls before that, normally in the data exchange
 * of OnOK.
 */
#include "platform/ui/Dialog.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/IconResource.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/win32/Resources.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cstring>
#include <string>

namespace {

// The font of a template; a face this machine lacks becomes the general sans-serif font.
QFont DialogFont(LPCTSTR lpszFaceName, WORD nPointSize)
{
    // Starting from the system font means that a missing face or a size of 0 simply keeps the
    // system's own value.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QString face = QString::fromLocal8Bit(lpszFaceName != nullptr ? lpszFaceName : "");
    if (!face.isEmpty() && QFontDatabase::hasFamily(face))
        font.setFamily(face);
    if (nPointSize > 0)
        font.setPointSize(nPointSize);
    return font;
}

// Multiplies in 64 bits so the product cannot overflow, and adds half the denominator to round: 7
// * 6 / 4 is 10.5 and gives (42 + 2) / 4 = 11.
int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    return static_cast<int>((static_cast<long long>(nNumber) * nNumerator + nDenominator / 2) /
                            nDenominator);
}

// Converts template units to pixels: a quarter of the base width across, an eighth of the base
// height down. With a base of 6 by 13, X(50) is 75 and Y(14) is 23.
struct CUnits {
    SIZE base;
    int X(int x) const { return MulDiv(x, base.cx, 4); }
    int Y(int y) const { return MulDiv(y, base.cy, 8); }
};

// The widget and kind of one template item, placed and sized in pixels.
CNativeWindow MakeControl(const DialogItemTemplate& item, const CUnits& units, QWidget* pParent)
{
    const std::string className = item.pszClass != nullptr ? item.pszClass : "";
    const QString text = QString::fromLocal8Bit(item.pszText != nullptr ? item.pszText : "");
    const QRect rc(units.X(item.x), units.Y(item.y), units.X(item.cx), units.Y(item.cy));
    CNativeWindow native;
    if (className == "BUTTON") {
        // The low four bits of the style are a number, not flags, so they are masked and compared
        // as a whole.
        if ((item.dwStyle & 0x0F) == BS_GROUPBOX) {
            native.pOuter = new QGroupBox(text, pParent);
            native.kind = WindowKind::GroupBox;
        } else {
            auto* pButton = new QPushButton(text, pParent);
            pButton->setDefault((item.dwStyle & 0x0F) == BS_DEFPUSHBUTTON);
            // Qt makes buttons in a dialog auto-default, so the focused one would take over Enter;
            // switching this off leaves that to the template's default button.
            pButton->setAutoDefault(false);
            native.pOuter = pButton;
            native.kind = WindowKind::Button;
        }
        native.pOuter->setGeometry(rc);
    } else if (className == "COMBOBOX") {
        auto* pCombo = new QComboBox(pParent);
        // The template's height includes the dropped-down list; the closed box is one line.
        pCombo->setGeometry(rc.x(), rc.y(), rc.width(), pCombo->sizeHint().height());
        native.pOuter = pCombo;
        native.kind = WindowKind::ComboBox;
    } else {
        // Any class other than the two above, a null one included, is built as a static control.
        const DWORD dwType = item.dwStyle & 0x1F;
        native.kind = WindowKind::Static;
        if (dwType == SS_ICON) {
            auto* pLabel = new QLabel(pParent);
            // An icon item names its resource in its text: "#128" gives 128, and text without the
            // mark gives 0.
            const UINT nIcon = text.startsWith('#') ? text.mid(1).toUInt() : 0;
            pLabel->setPixmap(LoadIconPixmap(nIcon, 32));
            // Icons keep 32 by 32 pixels whatever size the template gives.
            pLabel->setGeometry(rc.x(), rc.y(), 32, 32);
            native.pOuter = pLabel;
        } else if (dwType == SS_BLACKFRAME) {
            auto* pFrame = new QFrame(pParent);
            pFrame->setFrameStyle(QFrame::Box | QFrame::Plain);
            QPalette palette = pFrame->palette();
            // A plain box is drawn in the WindowText colour, so this makes it black under any
            // colour scheme.
            palette.setColor(QPalette::WindowText, Qt::black);
            pFrame->setPalette(palette);
            if ((item.dwStyle & SS_SUNKEN) != 0)
                pFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            pFrame->setGeometry(rc);
            native.pOuter = pFrame;
        } else {
            auto* pLabel = new QLabel(text, pParent);
            // Without this QLabel guesses the format and could read text with tags as rich text.
            pLabel->setTextFormat(Qt::PlainText);
            pLabel->setWordWrap(true);
            pLabel->setAlignment((dwType == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
                                 Qt::AlignTop);
            pLabel->setGeometry(rc);
            native.pOuter = pLabel;
        }
    }
    return native;
}

// The lambdas hold copies of the handles and the id, and each connection ends with its widget.
// Controls of other kinds send nothing.
void ConnectNotifications(QWidget* pControl, HWND hDlg, HWND hControl, WORD nID)
{
    if (auto* pButton = qobject_cast<QPushButton*>(pControl)) {
        QObject::connect(pButton, &QPushButton::clicked, [hDlg, hControl, nID] {
            ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(nID, static_cast<int>(BN_CLICKED)),
                          reinterpret_cast<LPARAM>(hControl));
        });
    } else if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) {
        // Qt emits this signal for changes made by code as well as by the user, unless the
        // widget's signals are blocked.
        QObject::connect(
            pCombo, qOverload<int>(&QComboBox::currentIndexChanged), [hDlg, hControl, nID] {
                ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(nID, static_cast<int>(CBN_SELCHANGE)),
                              reinterpret_cast<LPARAM>(hControl));
            });
    }
}

} // namespace

// The creation function is null because a dialog needs a template id and so cannot be made by
// record.
const CRuntimeClass CDialog::s_runtimeClass = {"CDialog", sizeof(CDialog), &CWnd::s_runtimeClass,
                                               nullptr};

const CRuntimeClass* CDialog::GetRuntimeClass() const { return &s_runtimeClass; }

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{}

CDialog::~CDialog() = default;

SIZE CDialog::GetBaseUnits(LPCTSTR lpszFaceName, WORD nPointSize)
{
    const QFontMetrics metrics(DialogFont(lpszFaceName, nPointSize));
    const int nWidth =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The alphabet string has 52 letters, so nWidth / 26 is twice the average width, and adding 1
    // before halving rounds it: 338 gives 13, then 7.
    return SIZE{(nWidth / 26 + 1) / 2, metrics.height()};
}

// Returns the value passed to EndDialog, or -1 when no backend is installed, the template is not
// found, this object already has a window or registration fails.
INT_PTR CDialog::DoModal()
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    const DialogTemplate* pTemplate = FindDialogResource(m_nIDTemplate);
    if (pBackend == nullptr || pTemplate == nullptr || m_hWnd != nullptr)
        return -1;
    CWnd* pOwner = m_pParentWnd != nullptr ? m_pParentWnd : AfxGetMainWnd();
    const CQtWindowBackend::CRecord* pOwnerRecord =
        pOwner != nullptr ? pBackend->Find(pOwner->m_hWnd) : nullptr;
    QWidget* pOwnerWidget = pOwnerRecord != nullptr && pOwnerRecord->pOuter != nullptr
                                ? pOwnerRecord->pOuter->window()
                                : nullptr;

    auto* pWidget = new CDialogWidget(pOwnerWidget);
    pWidget->setWindowTitle(
        QString::fromLocal8Bit(pTemplate->pszCaption != nullptr ? pTemplate->pszCaption : ""));
    pWidget->setFont(DialogFont(pTemplate->pszFaceName, pTemplate->nPointSize));
    pWidget->setModal(true);
    const CUnits units{GetBaseUnits(pTemplate->pszFaceName, pTemplate->nPointSize)};
    pWidget->setFixedSize(units.X(pTemplate->cx), units.Y(pTemplate->cy));

    CNativeWindow native;
    native.pOuter = pWidget;
    native.kind = WindowKind::Dialog;
    m_hWnd = pBackend->AddWindow(this, native, nullptr, 0, pTemplate->dwStyle);
    if (m_hWnd == nullptr) {
        // The backend did not take the widget, so it is deleted here.
        delete pWidget;
        return -1;
    }
    m_bOwnsWindow = true;
    for (std::size_t i = 0; i < pTemplate->nItems; ++i) {
        const DialogItemTemplate& item = pTemplate->pItems[i];
        const CNativeWindow control = MakeControl(item, units, pWidget);
        // No CWnd is attached yet; DDX_Control can do that later. The controls must be registered
        // before WM_INITDIALOG, whose default handler already runs the data exchange.
        const HWND hControl = pBackend->AddWindow(nullptr, control, m_hWnd, item.nID,
                                                  item.dwStyle | WS_CHILD | WS_VISIBLE);
        ConnectNotifications(control.pOuter, m_hWnd, hControl, item.nID);
    }

    // Reset before WM_INITDIALOG is sent, because its handler may already call EndDialog.
    m_nModalResult = -1;
    m_bEnded = false;
    // A nonzero answer asks for the default focus, the first child reachable by Tab; zero leaves
    // the focus as the handler set it.
    if (SendMessage(WM_INITDIALOG, 0, 0) != 0) {
        for (QWidget* pChild : pWidget->findChildren<QWidget*>()) {
            if (pChild->focusPolicy() & Qt::TabFocus) {
                pChild->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    // Skipped when initialization already ended the dialog; exec would show it again and wait for
    // a second ending.
    if (!m_bEnded && m_hWnd != nullptr)
        pWidget->exec();
    // Copied first, so nothing that runs during destruction can change the value returned.
    const int nResult = m_nModalResult;
    if (m_hWnd != nullptr)
        ::DestroyWindow(m_hWnd);
    return nResult;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Answered here, before the base class sees the message, so OnInitDialog is the place for
    // start-up work.
    if (message == WM_INITDIALOG) {
        *pResult = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CDialog::OnInitDialog()
{
    // FALSE is the direction from members to controls; this first exchange is also where
    // DDX_Control attaches them.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

// Ends without a data exchange, so the members keep their values.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Only stops the loop; the window lives on until DoModal destroys it, so a handler can still reach
// its controls after this call.
void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    // Tells DoModal not to start the loop when this happens during WM_INITDIALOG.
    m_bEnded = true;
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    const CQtWindowBackend::CRecord* pRecord =
        pBackend != nullptr ? pBackend->Find(m_hWnd) : nullptr;
    if (auto* pDialog =
            pRecord != nullptr ? qobject_cast<QDialog*>(pRecord->pOuter.data()) : nullptr)
        pDialog->done(nResult);
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

// The result is TRUE whatever DoDataExchange does.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange exchange(this, bSaveAndValidate);
    DoDataExchange(&exchange);
    return TRUE;
}
