/* The ISDN service-manager library Drelmo ("Drelmo.DLL", libDrelmo.so): its
 * exports, their arguments, results and notifications. Every export uses the C
 * calling convention and returns a 32-bit result.
 *
 * Registrations: the single instance (_Open/_Close, handle 0 in the other calls)
 * and multi instances (_OpenMulti/_CloseMulti, handles from 1). Each holds at
 * most one call. The library posts its notifications to the registered window
 * with the message whose id _Open/_OpenMulti stores in the caller's variable
 * (the registered message "Application service notify"): the first parameter
 * holds the code in its low 16 bits and, for SVC_DATARECEIVED, the block's byte
 * count in its high 16 bits; the second parameter is the handle.
 *
 * A call is a SOCK_SEQPACKET connection to "isdn-<number>" in the session
 * directory, served by whatever answers that number (the simulated telephone,
 * or a multi instance waiting for calls to its own number). The caller sends
 * DRELMO_SETUP_TEXT, the called number, a blank and its own number; the
 * answerer replies DRELMO_ANSWER_TEXT or closes. Every later packet is one
 * block of data either way; closing ends the call. Peers must be this user. */
#ifndef DRELMO_H
#define DRELMO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results. 0 is success everywhere except _OpenMulti, which answers its handle. */
#define DRELMO_OK 0u
#define DRELMO_ERR_NOT_REGISTERED 0x20001u /* no such registration */
#define DRELMO_ERR_REGISTERED 0x20002u     /* _Open: the single instance is registered already */
#define DRELMO_ERR_NO_ANSWER 0x20003u      /* nobody answers the number, or the answer did not come */
#define DRELMO_ERR_BAD_NUMBER 0x20004u     /* a number that is empty, too long or not all digits */
#define DRELMO_ERR_CALL_ACTIVE 0x20005u    /* the registration holds a call already */
#define DRELMO_ERR_NO_CALL 0x20006u        /* no call (or no offered call, or no block waiting) */
#define DRELMO_ERR_BAD_ARGUMENT 0x20007u   /* a null pointer or an empty block */
#define DRELMO_ERR_SEND 0x20008u           /* the block could not be sent (call lost, or too large) */
/* 0x20009 is the binding's answer for an entry point that the library lacks. */
#define DRELMO_ERR_NOT_SUPPORTED 0x2000Au /* _ConfigDlg: this library has no dialog */

/* Notification codes (low 16 bits of the first parameter). The single instance
 * gets SVC_DISCONNECT, multi instances SVC_DISCONNECT_MULTI, when the far end
 * ends the call. */
#define SVC_REGISTER 1u
#define SVC_DISCONNECT 4u
#define SVC_CONNECTED 5u
#define SVC_DISCONNECT_MULTI 6u
#define SVC_DATARECEIVED 9u
#define SVC_CONNECT_IND 13u
#define SVC_ERROR 48u /* a received block was dropped: too large to announce, or too many waiting */

#define DRELMO_MESSAGE_NAME "Application service notify"
#define DRELMO_SOCKET_PREFIX "isdn-"
#define DRELMO_SETUP_TEXT "SETUP "
#define DRELMO_ANSWER_TEXT "CONNECT"
#define DRELMO_MAX_NUMBER 32u      /* digits of a number */
#define DRELMO_MAX_BLOCK 65535u    /* the high 16 bits of a notification must hold the count */
#define DRELMO_MAX_WAITING 256u    /* received blocks a registration keeps until they are fetched */
#define DRELMO_ANSWER_WAIT_MS 3000 /* how long a call waits for the far end to answer */

/* A multi instance waits for calls to the number in the settings file
 * "Drelmo/ServiceManager.conf", section "Line", value "OwnNumber" (default
 * DRELMO_DEFAULT_OWN_NUMBER); it is also the caller's number of its calls. */
#define DRELMO_DEFAULT_OWN_NUMBER "10"

/* The single instance. hWnd gets the notifications; the message id is stored in
 * *pMsgId; the two numbers are not interpreted. Posts SVC_REGISTER. */
uint32_t _Open(uint32_t hWnd, uint32_t* pMsgId, uint32_t reserved, uint32_t appId);
/* 0 when a registration could be made now (nothing is registered). */
uint32_t _OpenTest(void);
/* Ends the single instance's call and registration. */
uint32_t _Close(void);

/* A multi instance: *pHandle gets its handle, which is also the result (non-zero
 * when open, 0 when refused, also when another line answers its own number).
 * It waits for calls to its own number. */
uint32_t _OpenMulti(uint32_t* pHandle, uint32_t hWnd, uint32_t* pMsgId, uint32_t reserved, uint32_t appId);
uint32_t _CloseMulti(uint32_t handle);

/* Calls the number given in the settings' "Line" section as "CallNumber"
 * (none: DRELMO_ERR_BAD_NUMBER). The numbers are not interpreted. */
uint32_t _Connect(uint32_t handle, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, uint32_t a5, uint32_t a6,
                  uint32_t a7);
/* Calls pszNumber; 0 once the far end has answered (SVC_CONNECTED follows).
 * bParam is not interpreted. */
uint32_t _ConnectKavlin(uint32_t handle, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4, const char* pszNumber,
                        uint32_t bParam);
/* Ends the call; nothing is posted for it. */
uint32_t _Disconnect(uint32_t handle, uint32_t reserved);
/* Answers the call offered by SVC_CONNECT_IND: bAccept 1 takes it (SVC_CONNECTED
 * follows), 0 turns it away. */
uint32_t _ConnectResp(uint32_t handle, uint32_t reserved, uint32_t bAccept, uint32_t a3, uint32_t a4, uint32_t a5);
/* Sends one block of 1..DRELMO_MAX_BLOCK bytes on the call. */
uint32_t _SendData(uint32_t handle, const uint8_t* pData, uint32_t len, uint32_t reserved);
/* Copies the oldest received block (at most len bytes; the rest of it is lost)
 * into pBuffer and forgets it. */
uint32_t _ReceiveData(uint32_t handle, uint8_t* pBuffer, uint32_t len, uint32_t reserved);
uint32_t _ConfigDlg(uint32_t hWndParent);
/* *ppszNumber: the far end's number; *pConnected: 1 while the call is up. */
uint32_t _GetConnectionInfo(uint32_t handle, const char** ppszNumber, uint32_t* pConnected);
/* *ppszCaller: the calling number (the far end's for an incoming call, our own
 * for an outgoing one); *ppszCalled: the called number; *pIncoming: 1 for an
 * incoming call; *pConnected: 1 while the call is up. The texts stay valid
 * until the next call of the same registration begins. */
uint32_t _GetCallInfo(uint32_t handle, const char** ppszCaller, const char** ppszCalled, uint32_t* pIncoming,
                      uint32_t* pConnected);

#ifdef __cplusplus
}
#endif

#endif /* DRELMO_H */
