ardour {
	["type"]    = "dsp",
	name        = "Velmora Test Notes",
	category    = "Utility",
	license     = "GPL-3.0-or-later",
	author      = "Velmora developers",
	description = [[Plays one MIDI note while the transport rolls: on at one time, off at another (in seconds from the session's start). Other MIDI passes through.]]
}

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

function dsp_params ()
	return
	{
		{ ["type"] = "input", name = "note", min = 0, max = 127, default = 69, integer = true },
		{ ["type"] = "input", name = "on", min = 0, max = 600, default = 0.5 },
		{ ["type"] = "input", name = "off", min = 0, max = 600, default = 2 },
	}
end

function dsp_init (rate)
	sample_rate = rate
end

function dsp_run (_, _, n_samples)
	local ctrl = CtrlPorts:array ()
	local out = 1

	local function send (time, data)
		midiout[out] = { ["time"] = time, ["data"] = data }
		out = out + 1
	end

	for _, event in pairs (midiin) do
		send (event["time"], event["data"])
	end

	if not Session:transport_rolling () then
		return
	end

	-- The cycle's first sample on the timeline; an event's time counts from 1.
	local first = Session:transport_sample ()
	local on = math.floor (ctrl[2] * sample_rate + 0.5)
	local off = math.floor (ctrl[3] * sample_rate + 0.5)

	if on >= first and on < first + n_samples then
		send (on - first + 1, { 0x90, ctrl[1], 100 })
	end

	if off >= first and off < first + n_samples then
		send (off - first + 1, { 0x80, ctrl[1], 0 })
	end
end
