#pragma once
// A recipient agency of the service, by its id (RCPT_ID of ZU_Recipient), and
// the lists of recipients that travel through the program. Whoever fills a list
// hands the objects to the list's owner, who frees them with FreeRecipientList.

#include <list>
#include <string>

class CRecipient {
public:
    explicit CRecipient(const std::string& strRecipientId) : m_strRecipientId(strRecipientId) {}
    virtual ~CRecipient() = default;

    // NAME of the active recipient row of this id; empty when there is none.
    std::string GetName() const;

    std::string m_strRecipientId;
};

using CRecipientList = std::list<CRecipient*>;

// Deletes every element (a null one is skipped) and empties the list.
void FreeRecipientList(CRecipientList& list);
// TRUE when ZU_Recipient has an active row of that id.
bool RecipientExists(const std::string& strRecipientId);
// TRUE when an element holds that id, compared without case. No database access.
bool IsInRecipientList(const CRecipientList& list, const std::string& strRecipientId);
