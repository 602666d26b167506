// Message maps: each class that handles window messages or commands lists them in a static table
// of entries, chained to its base class's table. An entry holds a thunk instantiated for the
// handler's member-function pointer, and each thunk checks the handler's signature when it is
// compiled, so a misspelt handler or one of the wrong shape fails to compile. Nothing is looked
// up by name.
#pragma once

#include "platform/afx/DC.h"
#include "platform/afx/Point.h"
#include "platform/win32/WindowMessages.h"

#include <type_traits>

class CCmdTarget;
class CCmdUI;
struct HDROP__;

// Passed as pExtra with CN_COMMAND to ask whether a handler exists without running it.
struct AFX_CMDHANDLERINFO {};

// Command codes of OnCmdMsg beside the control notifications (CBN_SELCHANGE, BN_CLICKED, ...).
constexpr int CN_COMMAND = 0;
// Differs from CN_COMMAND, so a command and its update handler can share one id under WM_COMMAND
// and still be told apart.
constexpr int CN_UPDATE_COMMAND_UI = -1;

// What a thunk receives: the message and, for commands and update requests, the id and the
// update object.
struct AFX_MSGARGS {
    UINT nMessage;
    // The meaning of wParam and lParam depends on the message: WM_CREATE has its CREATESTRUCT in
    // lParam, WM_ERASEBKGND its device context in wParam.
    WPARAM wParam;
    LPARAM lParam;
    // Read by the CommandRange and CommandEx thunks, so that one handler can tell which id of its
    // range was chosen.
    UINT nID;
    CCmdUI* pCmdUI;
};

using AFX_PTHUNK = LRESULT (*)(CCmdTarget* pTarget, const AFX_MSGARGS& args);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;       // WM_xxx; WM_COMMAND for command, update and notification entries
    int nCode;           // CN_COMMAND, CN_UPDATE_COMMAND_UI or a notification code
    UINT nID;            // first command or control id (0 for window messages)
    UINT nLastID;        // last id of a range (nID for one id)
    AFX_PTHUNK pfnThunk; // null ends the table
    bool bCommandEx;     // the handler returns whether it handled the command
};

// Joins a class's rows to its base class's map, so a search can begin at the most derived class
// and climb until pfnGetBaseMap is null.
struct AFX_MSGMAP {
    // A function rather than a pointer to the map, so the base class's map is built when it is
    // first asked for, whatever order the files are initialised in.
    const AFX_MSGMAP* (*pfnGetBaseMap)(); // null for the root
    const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace AfxThunk {

// Has no body, so a template argument that is not a pointer to member fails to compile.
template <class P>
struct MemberOf;
// Splits a pointer to member function: for BOOL (CFrameWnd::*)(UINT), Class is CFrameWnd and
// Signature is BOOL(UINT).
template <class C, class S>
struct MemberOf<S C::*> {
    using Class = C;
    using Signature = S;
};

// The class that declares the handler, which may be a base of the class whose map names it.
template <auto pfn>
using ClassOf = typename MemberOf<decltype(pfn)>::Class;

// The match is exact: a const or noexcept handler has a different signature and is rejected.
template <auto pfn, class S>
constexpr bool HasSignature = std::is_same_v<typename MemberOf<decltype(pfn)>::Signature, S>;

// The cast is not checked at run time, so a thunk may be called only with a target that is of the
// handler's class or derived from it.
template <auto pfn>
ClassOf<pfn>* Target(CCmdTarget* p)
{
    return static_cast<ClassOf<pfn>*>(p);
}

// Passes the handler's int back unchanged, because by the Win32 rule -1 from WM_CREATE refuses the
// window.
template <auto pfn>
LRESULT Create(CCmdTarget* p, const AFX_MSGARGS& a)
{
    static_assert(HasSignature<pfn, int(LPCREATESTRUCT)>,
                  "ON_WM_CREATE: int OnCreate(LPCREATESTRUCT)");
    return (Target<pfn>(p)->*pfn)(reinterpret_cast<LPCREATESTRUCT>(a.lParam));
}

template <auto pfn>
LRESULT Void(CCmdTarget* p, const AFX_MSGARGS&)
{
    static_assert(HasSignature<pfn, void()>, "this entry needs a handler void OnXxx()");
    (Target<pfn>(p)->*pfn)();
    return 0;
}

template <auto pfn>
LRESULT EraseBkgnd(CCmdTarget* p, const AFX_MSGARGS& a)
{
    static_assert(HasSignature<pfn, BOOL(CDC*)>, "ON_WM_ERASEBKGND: BOOL OnEraseBkgnd(CDC*)");
    CDC dc;
    dc.Attach(reinterpret_cast<HDC>(a.wParam));
    const BOOL bErased = (Target<pfn>(p)->*pfn)(&dc);
    // Detached before dc is destroyed, because the context is only lent: BeginPaint goes on using
    // it after the erase message.
    dc.Detach();
    return bErased;
}

// The position is unpacked as signed 16-bit halves, so a captured drag that leaves the window
// keeps its sign: x = -5 travels as 0xFFFB and arrives as -5.
template <auto pfn>
LRESULT Mouse(CCmdTarget* p, const AFX_MSGARGS& a)
{
    static_assert(HasSignature<pfn, void(UINT, CPoint)>,
                  "mouse entries: void OnXxx(UINT nFlags, CPoint point)");
    (Target<pfn>(p)->*pfn)(static_cast<UINT>(a.wParam),
                           CPoint(GET_X_LPARAM(a.lParam), GET_Y_LPARAM(a.lParam)));
    return 0;
}

template <auto pfn>
LRESULT Size(CCmdTarget* p, const AFX_MSGARGS& a)
{
    static_assert(HasSignature<pfn, void(UINT, int, int)>,
                  "ON_WM_SIZE: void OnSize(UINT nType, int cx, int cy)");
    (Target<pfn>(p)->*pfn)(static_cast<UINT>(a.wParam), GET_X_LPARAM(a.lParam),
                           GET_Y_LPARAM(a.lParam));
    return 0;
}

template <auto pfn>
LRESULT DropFiles(CCmdTarget* p, const AFX_MSGARGS& a)
{
    static_assert(HasSignature<pfn, void(HDROP__*)>, "ON_WM_DROPFILES: void OnDropFiles(HDROP)");
    (Target<pfn>(p)->*pfn)(reinterpret_cast<HDROP__*>(a.wParam));
    return 0;
}

// TRUE reports the command as handled whatever the handler did, since a void handler cannot
// decline; CommandEx is the variant that can.
template <auto pfn>
LRESULT Command(CCmdTarget* p, const AFX_MSGARGS&)
{
    static_assert(HasSignature<pfn, void()>, "ON_COMMAND and notifications: void OnXxx()");
    (Target<pfn>(p)->*pfn)();
    return TRUE;
}

template <auto pfn>
LRESULT CommandRange(CCmdTarget* p, const AFX_MSGARGS& a)
{
    static_assert(HasSignature<pfn, void(UINT)>, "ON_COMMAND_RANGE: void OnXxx(UINT nID)");
    (Target<pfn>(p)->*pfn)(a.nID);
    return TRUE;
}

// Returns the handler's own BOOL, so FALSE can leave the command to another handler.
template <auto pfn>
LRESULT CommandEx(CCmdTarget* p, const AFX_MSGARGS& a)
{
    static_assert(HasSignature<pfn, BOOL(UINT)>, "ON_COMMAND_EX_RANGE: BOOL OnXxx(UINT nID)");
    return (Target<pfn>(p)->*pfn)(a.nID);
}

template <auto pfn>
LRESULT UpdateUI(CCmdTarget* p, const AFX_MSGARGS& a)
{
    static_assert(HasSignature<pfn, void(CCmdUI*)>,
                  "ON_UPDATE_COMMAND_UI: void OnUpdateXxx(CCmdUI*)");
    (Target<pfn>(p)->*pfn)(a.pCmdUI);
    return TRUE;
}

} // namespace AfxThunk

// Goes in the class body and leaves it in the protected section, so members declared after it need
// their own access specifier. GetThisMessageMap is public and static so that a derived class's map
// can take its address, while the virtual GetMessageMap gives the map of the object's real class.
#define DECLARE_MESSAGE_MAP()                                                                      \
public:                                                                                            \
    static const AFX_MSGMAP* GetThisMessageMap();                                                  \
                                                                                                   \
protected:                                                                                         \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens GetThisMessageMap and leaves the array of rows unfinished, so only entries may stand
// between it and END_MESSAGE_MAP. The entries expand inside a member function of theClass, which
// lets them name its private and protected handlers.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }              \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                \
    {                                                                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const AFX_MSGMAP_ENTRY s_entries[] = {
// Adds the row with the null thunk, closes the array, and then makes the map from it and ends the
// function.
#define END_MESSAGE_MAP()                                                                          \
    {                                                                                              \
        0, 0, 0, 0, nullptr, false                                                                 \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    static const AFX_MSGMAP s_map = {&TheBaseClass::GetThisMessageMap, &s_entries[0]};             \
    return &s_map;                                                                                 \
    }

// Window message entries take no argument: the handler's name is fixed, and ThisClass from
// BEGIN_MESSAGE_MAP supplies the class. Each entry brings its own comma, so entries follow one
// another without separators.
#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, &AfxThunk::Create<&ThisClass::OnCreate>, false},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, &AfxThunk::Void<&ThisClass::OnDestroy>, false},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, &AfxThunk::Void<&ThisClass::OnClose>, false},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, &AfxThunk::Void<&ThisClass::OnPaint>, false},
#define ON_WM_ERASEBKGND()                                                                         \
    {WM_ERASEBKGND, 0, 0, 0, &AfxThunk::EraseBkgnd<&ThisClass::OnEraseBkgnd>, false},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, &AfxThunk::Size<&ThisClass::OnSize>, false},
#define ON_WM_LBUTTONDOWN()                                                                        \
    {WM_LBUTTONDOWN, 0, 0, 0, &AfxThunk::Mouse<&ThisClass::OnLButtonDown>, false},
#define ON_WM_LBUTTONUP() {WM_LBUTTONUP, 0, 0, 0, &AfxThunk::Mouse<&ThisClass::OnLButtonUp>, false},
#define ON_WM_MOUSEMOVE() {WM_MOUSEMOVE, 0, 0, 0, &AfxThunk::Mouse<&ThisClass::OnMouseMove>, false},
#define ON_WM_DROPFILES()                                                                          \
    {WM_DROPFILES, 0, 0, 0, &AfxThunk::DropFiles<&ThisClass::OnDropFiles>, false},
// Command entries take the handler as &CClass::OnXxx.
#define ON_COMMAND(id, memberFxn)                                                                  \
    {WM_COMMAND, CN_COMMAND, (id), (id), &AfxThunk::Command<memberFxn>, false},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                    \
    {WM_COMMAND, CN_COMMAND, (id), (idLast), &AfxThunk::CommandRange<memberFxn>, false},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                                 \
    {WM_COMMAND, CN_COMMAND, (id), (idLast), &AfxThunk::CommandEx<memberFxn>, true},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                        \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (id), (id), &AfxThunk::UpdateUI<memberFxn>, false},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                          \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, (id), (idLast), &AfxThunk::UpdateUI<memberFxn>, false},
#define ON_CBN_SELCHANGE(id, memberFxn)                                                            \
    {WM_COMMAND, static_cast<int>(CBN_SELCHANGE), (id), (id), &AfxThunk::Command<memberFxn>, false},
// With Win32's value of 0 for BN_CLICKED this row matches the same requests as an ON_COMMAND row
// for that id.
#define ON_BN_CLICKED(id, memberFxn)                                                               \
    {WM_COMMAND, static_cast<int>(BN_CLICKED), (id), (id), &AfxThunk::Command<memberFxn>, false},
