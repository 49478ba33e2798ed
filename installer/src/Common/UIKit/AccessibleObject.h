// A kit window's client area as Microsoft Active Accessibility presents it
// (UI Automation reads it through its MSAA bridge): one object whose
// children are the controls of AccessibleChildren, as simple elements
// numbered from 1. It answers from the live tree, so it follows the view.
#pragma once

#include <windows.h>
#include <oleacc.h>

namespace klp::ui {

class CPaintManager;
class CControl;

class CAccessibleClient final : public IAccessible {
 public:
  explicit CAccessibleClient(CPaintManager* manager) : manager_(manager) {}
  CAccessibleClient(const CAccessibleClient&) = delete;
  CAccessibleClient& operator=(const CAccessibleClient&) = delete;

  // The window is going; an assistive tool may still hold the object, and
  // every later call fails.
  void Disconnect() { manager_ = nullptr; }

  // The message a default action is posted as: the tool's call returns at
  // once, and a button that opens a message box does not hold it.
  static UINT ActionMessage();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* text) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~CAccessibleClient() = default;
  // The control a child id names; null with `error` set when the id is not
  // a child's (CHILDID_SELF gives null and S_OK).
  CControl* Child(const VARIANT& id, HRESULT& error) const;
  // Runs `body` with the control a child id names (null for the client),
  // or returns why the id names none.
  template <class Body>
  HRESULT OnChild(const VARIANT& id, Body body) const;
  long Count() const;

  LONG refs_ = 1;
  CPaintManager* manager_;
};

}  // namespace klp::ui
