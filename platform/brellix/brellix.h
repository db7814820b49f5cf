/* The controllers' communication library: one connection at a time, on a
 * serial line (RS-485 bus) or the network, and the controller commands.
 * Texts are zero-terminated; whole numbers are 32-bit. Buffers marked with a
 * length are filled with at most that many characters and a terminating NUL,
 * so they hold length + 1 bytes. Result 1 means done unless said otherwise. */
#ifndef BRELLIX_H
#define BRELLIX_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define BRELLIX_API __attribute__((visibility("default")))
#else
#define BRELLIX_API
#endif

/* Port text "COMn" (serial, speed in bit/s; the device path comes from the
 * library's brellix.ini) or "NET" with the TCP port (1868). Result 1: open;
 * 0: the port cannot be opened; -1: a connection is already open. On the network
 * each command names its controller by IPv4 text and is connected to on first use. */
BRELLIX_API int32_t OpenCommPort(const char* lpszPortNum, int32_t dwBaudRate);
BRELLIX_API void CloseCommPort(void);
/* Keeps the communication password (at most 6 characters) for the exchanges that follow. */
BRELLIX_API int32_t SetNetPWD(const char* pPWD);

/* Big5 text to GBK; pTarget must hold strlen(pSource) + 1 bytes (the result is never longer). */
BRELLIX_API int32_t AutoBIG5ToGB(const char* pSource, char* pTarget);
/* Non-zero: names, titles and messages are sent converted from Big5 to GBK. */
BRELLIX_API int32_t SetAutoBIG5ToGB(int32_t nAuto);

BRELLIX_API int32_t OpenDoor(const char* DevNo, int32_t CtrNo);
BRELLIX_API int32_t ClearAlarm(const char* DevNo);
BRELLIX_API int32_t DevReset(const char* DevNo);
/* pAout: buffer of 70. */
BRELLIX_API int32_t ReadDevAbout(const char* DevNo, char* pAout);
/* pTime: buffer of 14. */
BRELLIX_API int32_t ReadTime(const char* DevNo, char* pTime);
BRELLIX_API int32_t WriteTime(const char* DevNo, const char* pTime);
BRELLIX_API int32_t WriteSetting(const char* DevNo, int32_t SetType, const char* pSetting);
/* pSetting: buffer of 2048 (a door record has 2024 characters). */
BRELLIX_API int32_t ReadSetting(const char* DevNo, int32_t SetType, char* pSetting);
BRELLIX_API int32_t SetShowTitle(const char* DevNo, const char* pInfo);
BRELLIX_API int32_t SetShowMessage(const char* DevNo, const char* pMsg, const char* pCtr, int32_t CardSN, int32_t Index);

BRELLIX_API int32_t AddList(const char* DevNo, int32_t CardSN, const char* pName, const char* pNo, const char* pPIN,
                            const char* pLimitTime, int32_t Door1App, int32_t Door2App, int32_t Door3App,
                            int32_t Door4App);
/* 1 or -11: the card is no longer listed. */
BRELLIX_API int32_t DelList(const char* DevNo, int32_t CardSN);
BRELLIX_API int32_t ClearList(const char* DevNo);
BRELLIX_API int32_t ReadCardSN(const char* DevNo, int32_t* pCardSN);
BRELLIX_API int32_t StopOpCard(const char* DevNo);
BRELLIX_API int32_t ReadState(const char* DevNo, int32_t* pState);
BRELLIX_API int32_t ReadAllRecord(const char* DevNo, int32_t RecordType, int32_t* pRecordCount);
/* Next record of the transfer ReadAllRecord started; pRecord: buffer of 22.
 * Not 1: no further record (the count is reached or the controller stopped). */
BRELLIX_API int32_t ReadRecord(char* pRecord);
/* The record store of the transfer ReadAllRecord started and the serial number
 * of its first record; 1 while a transfer is open. A caller that writes the
 * records somewhere lasting keeps these beside them, so that after it was
 * stopped it can tell the controller with KeepRecords which ones it holds. */
BRELLIX_API int32_t ReadRecordMark(int32_t* pStore, int32_t* pFirstSerial);
/* For the rest of the transfer ReadAllRecord started, ReadRecord no longer
 * counts the record handed before as kept: a caller that stores a whole batch
 * at once takes every record first and then, once they are on its disk, tells
 * the controller with KeepRecords. 1 while a transfer is open. */
BRELLIX_API int32_t HoldRecords(void);
/* Tells the controller that every record of store Store up to serial number
 * Serial is kept, so that it removes them and hands them over no more. 1 when
 * it took it; -3 when the store is not its own (nothing removed). */
BRELLIX_API int32_t KeepRecords(const char* DevNo, int32_t Store, int32_t Serial);

#ifdef __cplusplus
}
#endif

#endif
