/*
 * Declares an inert implementation of the client library interface, for tests that exercise code
 * written against that interface. The overrides answer independently of each other and the class
 * has no fields, so a derived class adds whatever memory its scenario needs, such as open servers
 * or queued frames.
 */
#pragma once

// A client library that answers every call with "nothing done" (0, or an
// empty record) and reports itself loaded. Tests derive from it and answer
// the calls the part under test makes.

#include "serverlink/OrloModule.h"

namespace test_support {

class FakeOrloModule : public IOrloModule
{
public:
    // True without a preceding Load and still true after Unload, as neither call leaves a trace.
    bool IsLoaded() const override;
    int Load() override;
    int Unload() override;

    // Returns 0 for each server opened, so nothing in the answer tells two of them apart.
    int OpenServer(char* name, char* address, int port, int bandwidth, int options) override;
    int CloseAll() override;
    int Data(TServerData* out, char* password, int handle) override;
    int RepairConnection(int handle) override;
    int State(TSocketState* out, int handle) override;
    int WD(int* counter) override;
    int GetAlarmInfo(int camera, TCamAlarmData* out) override;
    int SetExternalEvent(int camera, bool a, bool b, int c, int d) override;
    int SetExternalEvent_X(int handle, int value) override;
    int GetDMCamStatus(int camera) override;
    int SetDMCamStatus(int camera, bool on) override;
    // Neither `count` nor the two buffers are written; the caller finds its own initial values
    // there.
    int GetRealSerialAJPG(int handle, int* count, TRealCamReqFromServer* records, unsigned char* data) override;
    int GetCamsStatus(int handle, TCamStatusData* out) override;
    int GetProtocolEvent(int handle, char* text) override;
    int ProtocolItemCount(int handle) override;
    int ProtocolGetStartItem(int handle) override;
    int ProtocolRead(int handle, int* item, void* buffer, int capacity) override;
    int ReadCamName(int handle, int camera, void* buffer, int* length) override;
    int Arch_Open(int channel) override;
    int Arch_Close(int channel) override;
    int Arch_GetInfo(int channel, double* begin, double* end) override;
    double Arch_GetCurrent(int channel) override;
    int Arch_FindData(int channel, double time, bool forward) override;
    // A loop that reads on until the answer changes would not end, as each call returns the same
    // 0.
    int Arch_ReadNextAJPG(int channel, int step, int* camera, bool* cameraMask, int* value, double* time, void* extra,
                          int* extraLength, void* data, int* dataLength) override;
    int Arch_ReadPrevAJPG(int channel, int step, int* camera, bool* cameraMask, int* value, double* time, void* extra,
                          int* extraLength, void* data, int* dataLength) override;
    int OrloCamTele(int handle, int camera, TOrloTeleFunction function, unsigned char* block) override;
    int ExtPultSwitchCam(int handle, int value) override;
    bool InterruptExchanges() override;
};

} // namespace test_support
