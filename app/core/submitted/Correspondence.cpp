/*
 * Sets the correspondence type, replacing the type the base constructor gave.
 */
#include "Correspondence.h"

CCorrespondence::CCorrespondence()
{
    m_nSubType = SUBMISSION_TYPE_CORRESPONDENCE;
}
