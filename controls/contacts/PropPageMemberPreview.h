#pragma once
// CPropPageMemberPreview: the fourth page of the contacts dialog, showing the
// current contact as HTML: the dialog's preview text, which is either "No
// record selected." or the contact transformed by the stylesheet.

#include "HtmlCtrl.h"
#include "ToolTipPropertySheet.h"

#include <QString>

// The dialog whose preview text the page shows.
class CPreviewOwner {
public:
    virtual ~CPreviewOwner() = default;
    virtual QString GetPreviewText() const = 0;
};

class CPropPageMemberPreview : public CToolTipPropertyPage {
    Q_OBJECT
public:
    explicit CPropPageMemberPreview(CToolTipProvider* pProvider);
    ~CPropPageMemberPreview() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    void SetOwner(CPreviewOwner* pOwner) { m_pOwner = pOwner; }
    // Shows the owner's preview text; nothing before the page is set up.
    void Refresh();
    CHtmlCtrl& GetHtmlCtrl() { return m_html; }

private:
    bool m_bInitialized = false;
    CHtmlCtrl m_html;
    CPreviewOwner* m_pOwner = nullptr;
};
