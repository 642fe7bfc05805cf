// Cross-checks our companion-protocol frames with the MeshCore JavaScript client library:
// the library must build the same command frames we send, and read the same fields out of the
// radio frames that our decoder reads. Usage: node crosscheck.mjs FRAME_TABLE_PROGRAM
// (the program prints our frames and decodings as JSON). Offline and deterministic.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { TCPConnection, Constants } from "@liamcottle/meshcore.js";

const table = JSON.parse(execFileSync(process.argv[2], { encoding: "utf8" }));
const hex = (bytes) => Buffer.from(bytes).toString("hex");
const R = Constants.ResponseCodes;
const P = Constants.PushCodes;

// A library connection whose socket records what it writes and whose events are recorded.
function libraryConnection() {
  const conn = new TCPConnection("127.0.0.1", 0);
  const written = [];
  const events = [];
  conn.socket = { write: (bytes) => written.push(hex(bytes)) };
  conn.emit = (name, data) => events.push({ name, data });
  return { conn, written, events };
}

// Commands: the library's own builders must give our bytes.
async function libraryFrame(send) {
  const { conn, written } = libraryConnection();
  await send(conn);
  assert.equal(written.length, 1);
  return written[0];
}

const commands = table.commands;
assert.equal(await libraryFrame((c) => c.sendCommandDeviceQuery(3)), commands.deviceQuery, "device query");
assert.equal(await libraryFrame((c) => c.sendCommandGetContacts()), commands.getContacts, "get contacts");
assert.equal(await libraryFrame((c) => c.sendCommandGetBatteryVoltage()), commands.getBattery, "get battery");
assert.equal(await libraryFrame((c) => c.sendCommandSyncNextMessage()), commands.syncNextMessage, "sync next message");

// App start: the library sends its own version and name ("test"); the code, the reserved bytes
// and the offset of the name must be ours.
{
  const lib = Buffer.from(await libraryFrame((c) => c.sendCommandAppStart()), "hex");
  const ours = Buffer.from(commands.appStart, "hex");
  for (const frame of [lib, ours]) {
    assert.equal(frame[0], Constants.SerialFrameTypes.Outgoing);
    assert.equal(frame.readUInt16LE(1), frame.length - 3, "length field");
  }
  assert.equal(ours[3], lib[3], "app start code");
  assert.deepEqual(ours.subarray(5, 11), lib.subarray(5, 11), "reserved bytes");
  assert.equal(lib.subarray(11).toString("utf8"), "test", "the library's name sits at payload offset 8");
  assert.equal(ours.subarray(11).toString("utf8"), "Harnwick");
  assert.equal(ours[4], 3, "our application version");
}

// Radio frames: the library's reading of each frame must agree with our event.
const checkers = {
  ContactsStart: (lib) => assert.equal(lib.name, R.ContactsStart),
  ContactsEnd: (lib) => assert.equal(lib.name, R.EndOfContacts),
  NoMoreMessages: (lib) => assert.equal(lib.name, R.NoMoreMessages),
  MessagesWaiting: (lib) => assert.equal(lib.name, P.MsgWaiting),
  Advert: (lib) => assert.equal(lib.name, P.Advert),
  Battery: (lib, ours) => {
    assert.equal(lib.name, R.BatteryVoltage);
    assert.equal(lib.data.batteryMilliVolts, ours.millivolts);
  },
  SelfInfo: (lib, ours) => {
    assert.equal(lib.name, R.SelfInfo);
    assert.equal(lib.data.radioFreq / 1000, ours.freqMhz);
    assert.equal(lib.data.radioBw / 1000, ours.bwKhz);
    assert.equal(lib.data.radioSf, ours.sf);
    assert.equal(lib.data.name, ours.name);
  },
  Contact: (lib, ours, payload) => {
    assert.equal(lib.name, R.Contact);
    assert.equal(hex(lib.data.publicKey.slice(0, 6)), ours.prefix);
    assert.equal(lib.data.type, ours.type);
    assert.equal(lib.data.lastAdvert, ours.lastAdvert);
    // The library gives no name for a field without a terminator; we use all 32 bytes.
    const name = lib.data.advName ?? payload.subarray(100, 132).toString("utf8");
    assert.equal(name, ours.name);
  },
  Message: (lib, ours) => {
    assert.equal(ours.snrDb, null, "frames without SNR");
    assert.equal(lib.data.senderTimestamp, ours.senderTimestamp);
    assert.equal(lib.data.text, ours.text);
    if (ours.channel === null) {
      assert.equal(lib.name, R.ContactMsgRecv);
      assert.equal(hex(lib.data.pubKeyPrefix), ours.sender);
    } else {
      assert.equal(lib.name, R.ChannelMsgRecv);
      assert.equal(ours.sender, null);
      assert.equal(lib.data.channelIdx, ours.channel);
    }
  },
};

for (const response of table.responses) {
  const { conn, events } = libraryConnection();
  conn.onSocketDataReceived(Buffer.from(response.frame, "hex"));
  const frames = events.filter((e) => e.name === "rx");
  const decoded = events.filter((e) => e.name !== "rx");
  assert.equal(frames.length, 1, `one frame in ${response.frame}`);
  assert.equal(hex(frames[0].data), response.payload, "payload");
  assert.ok(response.event, `our decoder reads ${response.payload}`);
  assert.equal(decoded.length, 1, `the library reads ${response.payload}`);
  const check = checkers[response.event.kind];
  assert.ok(check, `a check for ${response.event.kind}`);
  check(decoded[0], response.event, Buffer.from(response.payload, "hex"));
}

// The same frames in one stream, cut into receives of varying sizes: same payloads in order.
{
  const { conn, events } = libraryConnection();
  const stream = Buffer.from(table.stream, "hex");
  const sizes = [1, 7, 64, 3, 500, 2];
  for (let at = 0, i = 0; at < stream.length; i++) {
    const size = sizes[i % sizes.length];
    conn.onSocketDataReceived(stream.subarray(at, at + size));
    at += size;
  }
  const payloads = events.filter((e) => e.name === "rx").map((e) => hex(e.data));
  assert.deepEqual(payloads, table.streamPayloads);
}

console.log(`meshcore crosscheck: ${Object.keys(commands).length} commands, ${table.responses.length} radio frames agree`);
