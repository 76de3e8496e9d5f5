/*
 * Turns replies to function 52 into one of two events on the queue and drops replies to other
 * functions; an error report carries no function id, so it posts the failure event without that
 * check.
 */
#include "net/PasswordRetrievalListener.h"

#include "net/CNetSession.h"

PasswordRetrievalListener::PasswordRetrievalListener(CEventQueue* queue)
    : m_queue(queue ? *queue : CNetSession::GetGameEvents()) {}

void PasswordRetrievalListener::OnRequestSuccess(int32_t functionId, const char*, int32_t) {
    if (functionId == kFunction) m_queue.Post(kEventRetrieved);
}

void PasswordRetrievalListener::OnRequestFailure(int32_t functionId, int32_t) {
    if (functionId == kFunction) m_queue.Post(kEventFailed);
}

void PasswordRetrievalListener::OnRequestError() { m_queue.Post(kEventFailed); }

void PasswordRetrievalListener::OnRequestTimeout(int32_t functionId) {
    if (functionId == kFunction) m_queue.Post(kEventFailed);
}
