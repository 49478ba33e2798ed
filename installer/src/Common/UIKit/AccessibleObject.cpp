/*
 * Answers an assistive tool's questions about a window's client area. Methods that look up a child
 * id go through OnChild: Child finds the number in a list built anew from the control tree, and
 * the method's body runs inside Guarded with that control, or with null for the client itself. The
 * CPaintManager methods at the end are the window's side: they create the object at the first
 * request, disconnect it, raise events and carry out posted default actions. manager_ ties the two
 * together; once Disconnect clears it, lookups fail with CO_E_OBJNOTCONNECTED.
 */
#include "AccessibleObject.h"

#include "AccessibleTree.h"
#include "PaintManager.h"
#include "Render.h"

namespace klp::ui {
namespace {

// The object answers another process through COM: nothing may be thrown
// back into the system's code.
template <class Body>
HRESULT Guarded(Body body) {
  // Whatever is thrown, also while the child list is built, reaches the tool as E_OUTOFMEMORY.
  try {
    return body();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

// Empty text gives a null string and S_FALSE, the MSAA way to say that a property has no value.
// Otherwise the caller owns the BSTR and has to free it.
HRESULT Text(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT Number(long value, VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  out->vt = VT_I4;
  out->lVal = value;
  return S_OK;
}

HRESULT Nothing(VARIANT* out) {
  if (!out) return E_POINTER;
  VariantInit(out);
  return S_FALSE;
}

}  // namespace

UINT CAccessibleClient::ActionMessage() {
  // The system returns the same number for this string for the whole session, so one registration
  // is enough.
  static const UINT message = RegisterWindowMessageW(L"KlpKitAccessibleAction");
  return message;
}

HRESULT CAccessibleClient::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIAccessibleId) {
    *object = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CAccessibleClient::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG CAccessibleClient::Release() {
  // The decrement's own result is used: another thread may change refs_ right after it, and once
  // the object is deleted refs_ must not be read.
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT CAccessibleClient::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

long CAccessibleClient::Count() const {
  return manager_ ? static_cast<long>(AccessibleChildren(manager_->GetRoot()).size()) : 0;
}

template <class Body>
HRESULT CAccessibleClient::OnChild(const VARIANT& id, Body body) const {
  // A body gets null only for CHILDID_SELF, and it may use manager_ unchecked, because Child has
  // already refused a disconnected object.
  return Guarded([&] {
    HRESULT error;
    CControl* control = Child(id, error);
    return FAILED(error) ? error : body(control);
  });
}

CControl* CAccessibleClient::Child(const VARIANT& id, HRESULT& error) const {
  error = S_OK;
  if (!manager_) {
    error = CO_E_OBJNOTCONNECTED;
    return nullptr;
  }
  if (id.vt != VT_I4) {
    error = E_INVALIDARG;
    return nullptr;
  }
  if (id.lVal == CHILDID_SELF) return nullptr;
  const std::vector<CControl*> shown = AccessibleChildren(manager_->GetRoot());
  // With three controls shown, ids 1 to 3 give shown[0] to shown[2] and 4 is refused. An id is a
  // place in the present list, so it can name another control once one is shown or hidden.
  if (id.lVal < 1 || id.lVal > static_cast<long>(shown.size())) {
    error = E_INVALIDARG;
    return nullptr;
  }
  return shown[static_cast<size_t>(id.lVal - 1)];
}

HRESULT CAccessibleClient::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!manager_) return CO_E_OBJNOTCONNECTED;
  // The parent is the system's standard object for the whole window, of which this object is the
  // client area.
  return AccessibleObjectFromWindow(manager_->GetPaintWindow(), static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                    reinterpret_cast<void**>(parent));
}

HRESULT CAccessibleClient::get_accChildCount(long* count) {
  if (!count) return E_POINTER;
  return Guarded([&] {
    *count = Count();
    return manager_ ? S_OK : CO_E_OBJNOTCONNECTED;
  });
}

HRESULT CAccessibleClient::get_accChild(VARIANT child, IDispatch** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return OnChild(child, [&](const CControl* control) {
    // The children are simple elements: the caller asks this object.
    return control ? S_FALSE : E_INVALIDARG;
  });
}

HRESULT CAccessibleClient::get_accName(VARIANT child, BSTR* name) {
  return OnChild(child, [&](const CControl* control) {
    if (control) return Text(AccessibleName(*control), name);
    wchar_t title[256] = L"";
    GetWindowTextW(manager_->GetPaintWindow(), title, 256);
    return Text(title, name);
  });
}

HRESULT CAccessibleClient::get_accValue(VARIANT child, BSTR* value) {
  return OnChild(child, [&](const CControl* control) {
    return Text(control ? AccessibleValue(*control) : L"", value);
  });
}

HRESULT CAccessibleClient::get_accDescription(VARIANT, BSTR* text) { return Text(L"", text); }

HRESULT CAccessibleClient::get_accHelp(VARIANT, BSTR* text) { return Text(L"", text); }

HRESULT CAccessibleClient::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = 0;
  return S_FALSE;
}

HRESULT CAccessibleClient::get_accKeyboardShortcut(VARIANT, BSTR* text) { return Text(L"", text); }

HRESULT CAccessibleClient::get_accRole(VARIANT child, VARIANT* role) {
  return OnChild(child, [&](const CControl* control) {
    return Number(control ? control->AccessibleRole() : ROLE_SYSTEM_CLIENT, role);
  });
}

HRESULT CAccessibleClient::get_accState(VARIANT child, VARIANT* state) {
  return OnChild(child, [&](const CControl* control) {
    if (control) return Number(AccessibleState(*control), state);
    HWND window = manager_->GetPaintWindow();
    long own = STATE_SYSTEM_FOCUSABLE;
    // The client claims the focus only while no control in it has it; otherwise two elements would
    // report it at once.
    if (GetFocus() == window && !manager_->GetFocus()) own |= STATE_SYSTEM_FOCUSED;
    if (!IsWindowVisible(window)) own |= STATE_SYSTEM_INVISIBLE;
    return Number(own, state);
  });
}

HRESULT CAccessibleClient::get_accFocus(VARIANT* child) {
  return Guarded([&] {
    if (!manager_) return CO_E_OBJNOTCONNECTED;
    HWND window = manager_->GetPaintWindow();
    HWND focus = GetFocus();
    // Focus in a child window still counts as focus in here. With the focus elsewhere, or nowhere
    // in this thread, the answer is empty.
    if (focus != window && !IsChild(window, focus)) return Nothing(child);
    const long id = AccessibleChildId(manager_->GetRoot(), manager_->GetFocus());
    // An id of 0 means that no control has the focus, or one that tools are not shown; the client
    // stands for it.
    return Number(id ? id : CHILDID_SELF, child);
  });
}

HRESULT CAccessibleClient::get_accSelection(VARIANT* children) {
  // Empties the caller's VARIANT, so that it holds no stray value when the call fails; a null
  // pointer is left alone.
  Nothing(children);
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT CAccessibleClient::get_accDefaultAction(VARIANT child, BSTR* action) {
  return OnChild(child, [&](const CControl* control) {
    return Text(control ? AccessibleDefaultAction(*control) : L"", action);
  });
}

HRESULT CAccessibleClient::accSelect(long flags, VARIANT child) {
  return OnChild(child, [&](CControl* control) {
    // The flags are compared as a whole, so SELFLAG_TAKEFOCUS combined with another flag is
    // refused as well.
    if (flags != SELFLAG_TAKEFOCUS || !control || !control->IsFocusable() || !control->IsEnabled()) {
      return DISP_E_MEMBERNOTFOUND;
    }
    control->SetFocus();
    return S_OK;
  });
}

HRESULT CAccessibleClient::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  return OnChild(child, [&](const CControl* control) {
    HWND window = manager_->GetPaintWindow();
    RECT rc;
    if (control) {
      rc = control->GetPos();
    } else {
      GetClientRect(window, &rc);
    }
    // The RECT is passed as two points, its top left and bottom right corners, and the null target
    // window stands for the screen.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    *left = rc.left;
    *top = rc.top;
    *width = RectWidth(rc);
    *height = RectHeight(rc);
    return S_OK;
  });
}

HRESULT CAccessibleClient::accNavigate(long direction, VARIANT start, VARIANT* end) {
  return OnChild(start, [&](const CControl* control) {
    const long count = Count();
    long to = 0;
    if (!control) {
      // From the client itself only to its children.
      if (direction == NAVDIR_FIRSTCHILD) to = count ? 1 : 0;
      else if (direction == NAVDIR_LASTCHILD) to = count;
      else return Nothing(end);
    } else if (direction == NAVDIR_NEXT) {
      // With three children, next from 2 gives 3, next from 3 gives 0 and previous from 1 gives 0.
      // No child has the id 0, so it ends up as the empty answer below.
      to = start.lVal < count ? start.lVal + 1 : 0;
    } else if (direction == NAVDIR_PREVIOUS) {
      to = start.lVal - 1;
    } else {
      return Nothing(end);
    }
    return to > 0 ? Number(to, end) : Nothing(end);
  });
}

HRESULT CAccessibleClient::accHitTest(long x, long y, VARIANT* child) {
  return Guarded([&] {
    if (!manager_) return CO_E_OBJNOTCONNECTED;
    HWND window = manager_->GetPaintWindow();
    POINT pt{x, y};
    ScreenToClient(window, &pt);
    RECT client;
    GetClientRect(window, &client);
    // ScreenToClient has made the point relative to the client area; one outside it, such as on
    // the title bar, hits nothing here.
    if (!PtInRect(&client, pt)) return Nothing(child);
    // The innermost control with a role: a label inside a button is the button.
    for (CControl* c = manager_->FindControlAt(pt); c; c = c->GetParent()) {
      if (const long id = AccessibleChildId(manager_->GetRoot(), c)) return Number(id, child);
    }
    return Number(CHILDID_SELF, child);
  });
}

HRESULT CAccessibleClient::accDoDefaultAction(VARIANT child) {
  return OnChild(child, [&](CControl* control) {
    if (!control || AccessibleDefaultAction(*control).empty()) return DISP_E_MEMBERNOTFOUND;
    // The control can be gone by the time the message arrives, so the pointer travels only as a
    // value that AccessibleMessage looks up in the tree before using it.
    PostMessageW(manager_->GetPaintWindow(), ActionMessage(), 0, reinterpret_cast<LPARAM>(control));
    return S_OK;
  });
}

bool CPaintManager::AccessibleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // OBJID_CLIENT is negative, and a 64-bit lParam may carry it without its sign extended, so only
  // the low 32 bits are compared.
  if (msg == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
    // One object serves all requests until DisconnectAccessible drops it. It starts with refs_ at
    // 1, the reference that accessible_ keeps.
    if (!accessible_) *accessible_.receive() = new CAccessibleClient(this);
    result = LresultFromObject(kIAccessibleId, wParam, accessible_.get());
    return true;
  }
  if (msg != CAccessibleClient::ActionMessage()) return false;
  // The control was in the tree when the tool asked; act only if it still is.
  result = 0;
  auto* control = reinterpret_cast<CControl*>(lParam);
  // A control that was removed or hidden since the request has the id 0, and the action is
  // dropped.
  if (AccessibleChildId(root_.get(), control)) DoAccessibleDefaultAction(*control);
  return true;
}

void CPaintManager::DisconnectAccessible() {
  if (!accessible_) return;
  // manager_ is cleared first, so a call that still gets through finds no window.
  // CoDisconnectObject then cuts off callers in other processes, and reset gives up the window's
  // own reference.
  accessible_->Disconnect();
  CoDisconnectObject(accessible_.get(), 0);
  accessible_.reset();
}

void CPaintManager::NotifyAccessible(DWORD event, CControl* control) {
  if (!window_) return;
  // A control that tools are not shown has no id to report, so it raises no event.
  if (const long id = AccessibleChildId(root_.get(), control)) NotifyWinEvent(event, window_, OBJID_CLIENT, id);
}

void CPaintManager::AccessibleTreeChanged() {
  // Sent for the client as a whole, since a changed tree can shift the ids of many children at
  // once.
  if (window_) NotifyWinEvent(EVENT_OBJECT_REORDER, window_, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace klp::ui
