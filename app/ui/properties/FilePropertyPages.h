#pragma once
// The pages of the file and submission property sheets: the work file's
// "General" (161, its remarks editable) and "Dependency" (179, its group),
// and the read-only "General" pages of a submitted file (175) and of a
// submission (162). Each page holds its node (not owned) and fills its
// controls the first time it is shown.

#include "properties/DependencyGroupEdit.h"
#include "properties/PropertySheet.h"

#include <memory>

class CProjectDoc;
class CSubmission;
class CSubmissionDoc;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class CProjDocPropGeneralPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CProjDocPropGeneralPage(CProjectDoc* pFile, QWidget* pParent = nullptr);
    void OnOK() override;

protected:
    void OnInitPage() override;

private:
    CProjectDoc* m_pFile;
    QPlainTextEdit* m_pLocation;
    QLineEdit* m_pFileName;
    QPlainTextEdit* m_pComments;
    QLabel* m_pRecipientLabel;
    QLineEdit* m_pRecipient;
    QLineEdit* m_pTemplate;
    QLabel* m_pPicture;
};

class CFileDependPropPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CFileDependPropPage(CProjectDoc* pFile, QWidget* pParent = nullptr);
    void OnOK() override;

    // The node ids of a list's rows, in order (1168 the left, 1167 the right).
    static std::vector<int> RowIds(const QTreeWidget* pList);
    // True when the last OK stored the group (or had nothing to change).
    bool Stored() const { return m_bStored; }

protected:
    void OnInitPage() override;

private:
    void Move(QTreeWidget* pFrom, QTreeWidget* pTo);

    CProjectDoc* m_pFile;
    CDependencyGroupEdit m_edit;
    QLineEdit* m_pFileName;
    QLineEdit* m_pFolder;
    QTreeWidget* m_pLeft;
    QTreeWidget* m_pRight;
    QPushButton* m_pAdd;
    QPushButton* m_pRemove;
    bool m_bStored = false;
};

class CSubmDocPropGeneralPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CSubmDocPropGeneralPage(CSubmissionDoc* pFile, QWidget* pParent = nullptr);

protected:
    void OnInitPage() override;

private:
    CSubmissionDoc* m_pFile;
};

class CSubmPropGeneralPage : public CPropertyPage {
    Q_OBJECT
public:
    explicit CSubmPropGeneralPage(CSubmission* pSubmission, QWidget* pParent = nullptr);

protected:
    void OnInitPage() override;

private:
    CSubmission* m_pSubmission;
};
